// Runs the layer's tests with the tests' own resource module.
#include "fixture.h"
#include "qt_main.h"

int main(int argc, char** argv) {
  return RunTestsInQtApplication(argc, argv, platform_test::TestModule());
}
