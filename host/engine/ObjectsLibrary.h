// The objects library: mesh and configuration objects, fonts. Each object frees itself by release.
#pragma once
#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API ObjectsLibrary : public iobjectslibrary {
public:
    ObjectsLibrary();
    virtual ~ObjectsLibrary();

    iobject* create_config_object() override;
    iobject* create_mesh_object() override;
    ifont* create_font(const char* face, int height, int flags) override;
};

}  // namespace vireo
