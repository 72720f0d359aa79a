// Drives a program in a private tmux server, for tests that need a real
// terminal: start it in a pane of a given size, send keys, capture the pane,
// wait for text with a bounded timeout, read the exit status. Each session
// has its own server socket and kills it when it goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quill::test {

class TmuxSession {
 public:
  // True when a tmux binary can be run.
  static bool Available();

  explicit TmuxSession(int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `shellCommand` (run by /bin/sh -c) in the pane, in a UTF-8 locale
  // with TERM as tmux sets it. The pane stays after the program ends so that
  // its exit status and screen can be read. False when tmux failed.
  bool Start(const std::string& shellCommand);

  // tmux key names ("Enter", "Up", "F1", "C-c", "a").
  void SendKeys(const std::vector<std::string>& keys);
  // Literal text, each character as typed.
  void SendText(const std::string& text);
  // Resizes the pane's window.
  void Resize(int cols, int rows);

  // The pane's visible text, one line per row, UTF-8.
  std::string Capture();
  // The same with each cell's colours as SGR sequences, blanks at the ends
  // of the rows kept.
  std::string CaptureWithColours();
  // Waits up to `timeoutMs` for `text` to appear in the pane.
  bool WaitForText(const std::string& text, int timeoutMs = 5000);
  // Waits up to `timeoutMs` for the program to end; its exit status (128 +
  // signal when a signal ended it), or none on timeout.
  std::optional<int> WaitForExit(int timeoutMs = 5000);
  // A tmux format expanded for the pane ("#{pane_pid}", "#{mouse_any_flag}").
  std::string Format(const std::string& format);
  // The pid of the program in the pane (0 when unknown).
  int PanePid();

  // Kills the server (also done by the destructor).
  void Kill();

  const std::string& Socket() const { return socket_; }

 private:
  // Runs tmux with the private socket and `args`; the exit status, stdout in `out`.
  int Tmux(const std::vector<std::string>& args, std::string* out = nullptr);

  std::string socket_;
  std::string socketPath_;
  std::string configPath_;
  int cols_;
  int rows_;
  bool started_ = false;
};

// Quotes `s` for /bin/sh.
std::string ShellQuote(const std::string& s);

}  // namespace quill::test
