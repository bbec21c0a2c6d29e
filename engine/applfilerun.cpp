// File runs of the application object.
#include "engine/appl.h"
