// The vitrine executable on the desktop; see app/command_line.h for what it accepts.
#include "app/command_line.h"
#include "app/desktop_backends.h"

int main(int argc, char** argv) { return vitrine::app::Main(argc, argv, vitrine::app::DesktopBackends); }
