/*
 * Creates meshes, configurations and fonts with new; the caller owns each one and ends it with
 * release.
 */
#include "engine/ObjectsLibrary.h"

#include "engine/Font.h"
#include "engine/ModelObject.h"

namespace vireo {

ObjectsLibrary::ObjectsLibrary() = default;
ObjectsLibrary::~ObjectsLibrary() = default;

iobject* ObjectsLibrary::create_config_object() { return new ModelObject(ModelObject::Kind::Config); }

iobject* ObjectsLibrary::create_mesh_object() { return new ModelObject(ModelObject::Kind::Mesh); }

ifont* ObjectsLibrary::create_font(const char* face, int height, int) {
    // When the pictures give no font, the plain one below is used.
    if (pictures_ != nullptr)
        if (ifont* font = pictures_->createFont(face, height)) return font;
    return new Font(face, height);
}

}  // namespace vireo
