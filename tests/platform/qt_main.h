// The main of a test program of the layer: one Qt application on the offscreen platform, with
// `module` as the program's resources, running every test.
#pragma once

#include "platform/resources.h"

int RunTestsInQtApplication(int argc, char** argv, const platform::ResourceModule& module);
