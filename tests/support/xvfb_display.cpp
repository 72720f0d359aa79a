/*
 * Runs an Xvfb server as a child process and talks to it in two ways: over an Xlib connection for
 * finding, reading and closing windows, and through xdotool for input. The constructor learns the
 * display number from a pipe and only then connects, so if any step fails the connection stays
 * null and the window calls return empty results. Spawn and WaitForExit handle child processes in
 * general; the destructor uses the latter to reap the server.
 */
#include "support/xvfb_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/tmux_session.h"

extern char** environ;

namespace quill::test {
namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// X errors (a window that went away while it was read) are not fatal here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool XvfbDisplay::Available() { return OnPath("Xvfb") && OnPath("xdotool"); }

XvfbDisplay::XvfbDisplay(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The pipe's write end stays open across exec, so the server can be given it by number.
  const std::string fd = std::to_string(fds[1]);
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // -displayfd: the server takes a free display number and writes it.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-nolisten", "unix-abstract", static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit leaves the child without running the parent's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  // With the parent's copy closed, a server that dies closes the last write end: read then returns
  // 0 and the loop ends at once instead of after 15 seconds.
  close(fds[1]);
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    // The 100 ms limit lets the loop look at its deadline even when the server writes nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  // The handler is set for the whole process, not just for this connection.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(name_.c_str());
}

XvfbDisplay::~XvfbDisplay() {
  if (display_) XCloseDisplay(display_);
  // The test matters beyond tidiness: server_ is -1 when no child was started, and kill(-1, ...)
  // would signal every process the user may signal.
  if (server_ > 0) {
    kill(server_, SIGTERM);
    if (!WaitForExit(server_, 5000)) {
      kill(server_, SIGKILL);
      WaitForExit(server_, 5000);
    }
  }
}

unsigned long XvfbDisplay::FindWindow(const std::string& prefix, int timeoutMs) {
  if (!display_) return 0;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The body comes before the time check, so even a timeout of 0 looks once.
  do {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        // The title's bytes, whatever its encoding (SDL writes UTF-8).
        XTextProperty name{};
        if (XGetWMName(display_, children[i], &name) && name.value) {
          const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
          if (title.compare(0, prefix.size(), prefix) == 0) {
            XWindowAttributes a{};
            // A window can have its title before it is mapped; waiting for IsViewable means its
            // pixels can be read.
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) found = children[i];
          }
          XFree(name.value);
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < end);
  return 0;
}

XvfbDisplay::Image XvfbDisplay::Capture(unsigned long window) {
  Image img;
  XWindowAttributes a{};
  if (!display_ || !XGetWindowAttributes(display_, window, &a)) return img;
  XImage* x = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                        AllPlanes, ZPixmap);
  if (!x) return img;
  img.width = a.width;
  img.height = a.height;
  img.rgb.resize(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int xx = 0; xx < a.width; ++xx)
      img.rgb[static_cast<size_t>(y) * a.width + xx] = static_cast<uint32_t>(XGetPixel(x, xx, y)) & 0xFFFFFF;
  XDestroyImage(x);
  return img;
}

void XvfbDisplay::RequestClose(unsigned long window) {
  if (!display_) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &ev);
  // No reply is awaited, so without the flush the message could sit in Xlib's buffer.
  XFlush(display_);
}

int XvfbDisplay::XdoTool(const std::string& args) {
  return std::system(("DISPLAY=" + name_ + " xdotool " + args + " > /dev/null 2>&1").c_str());
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& e : env) envStrings.push_back(e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Pointers are taken only once envStrings is complete, since a growing vector moves its strings.
  // Everything is built before fork, which leaves the child just execve and _exit.
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // execve does not search PATH, so argv[0] has to be a path to the program.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

std::optional<int> WaitForExit(pid_t pid, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // A child ended by SIGTERM (15) gives 128 + 15 = 143. This waitpid also reaps it, so a second
    // wait for the same pid returns none.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0 || Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quill::test
