// The program's entry: the framework's, with the program's own resources. The command line is
// not read, so Qt is handed the program's name alone and no option of Qt's applies either.
#include "platform/mfc.h"
#include "res/module.h"
#include "vet_app.h"

// The one application object; the framework finds it as the current application.
CVetApp theApp;

int main(int, char**) {
  char programName[] = "brackwell";
  char* qtArgv[] = {programName, nullptr};
  return AfxWinMain(1, qtArgv, BrackwellResourceModule());
}
