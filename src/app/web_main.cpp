// The vitrine page's main: the app on the browser's backends. Main returns once the start
// scene is up; the page's animation frames run it from there.
#include "app/command_line.h"
#include "app/web_backends.h"

int main() {
  vitrine::app::PrepareWebProcess();
  char name[] = "vitrine";
  char* argv[] = {name, nullptr};
  return vitrine::app::Main(1, argv, vitrine::app::WebBackends);
}
