// A config file that reaches for a folder outside the plug-in.
#include "config/settings.h"
#include "qvhost/qvhost.h"
