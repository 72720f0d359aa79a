// Placeholder entry point until the program lands.
#include <cstdio>
int main() {
  std::fputs("quillplay: not built yet\n", stderr);
  return 1;
}
