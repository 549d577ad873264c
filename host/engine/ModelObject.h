// A mesh or configuration object of the objects library. Loading is not supported yet: load
// answers false, so the object never holds vertices.
#pragma once
#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API ModelObject : public iobject {
public:
    enum class Kind { Mesh, Config };

    explicit ModelObject(Kind kind);
    virtual ~ModelObject();

    void release() override;
    bool query_interface(const InterfaceId& id, void** out) override;
    bool load(const char* path) override;

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace vireo
