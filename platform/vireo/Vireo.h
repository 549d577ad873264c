// What a plug-in imports from the host engine.
#pragma once
#include "vireo/CComString.h"
#include "vireo/HostObjects.h"
#include "vireo/ObjectsLibrary.h"
#include "vireo/PluginInterfaces.h"
#include "vireo/Renderer.h"
#include "vireo/ResourceLibrary.h"

extern "C" {
irenderer* get_irenderer();
iobjectslibrary* get_iobjslib();
ireslibrary* get_ireslib();
}
