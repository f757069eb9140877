/*
 * Returns the version that the build defines as VEL_INSTALLER_VERSION.
 */
#include "core/InstallerVersion.h"

juce::String installerVersion()
{
    return VEL_INSTALLER_VERSION;
}
