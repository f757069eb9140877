#include "app/vel_installerApplication.h"

// The program entry: registers the application factory and runs the framework's application main.
START_JUCE_APPLICATION(vel_installerApplication)
