// The objects library: mesh and configuration objects, fonts. Each object frees itself by release.
#pragma once
#include "engine/Pictures.h"
#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API ObjectsLibrary : public iobjectslibrary {
public:
    ObjectsLibrary();
    virtual ~ObjectsLibrary();

    iobject* create_config_object() override;
    iobject* create_mesh_object() override;
    // With pictures on, a font that measures and draws (one that measures nothing when no
    // face is installed); otherwise one that measures nothing.
    ifont* create_font(const char* face, int height, int flags) override;

    // Null: fonts measure nothing. Not owned; fonts made with it must be released before it goes.
    void setPictures(Pictures* pictures) { pictures_ = pictures; }

private:
    Pictures* pictures_ = nullptr;
};

}  // namespace vireo
