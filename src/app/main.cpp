// The vitrine executable; see app/command_line.h for what it accepts.
#include "app/command_line.h"

int main(int argc, char** argv) { return vitrine::app::Main(argc, argv); }
