// The program module's resources: dialog templates, the string table and the version block as
// data, with the bitmaps and the icon in Qt's resource system under the module's prefix.
#pragma once

#include "platform/resources.h"

// Returns the module, registering its pictures with Qt's resource system on the first call.
const platform::ResourceModule& BrackwellResourceModule();
