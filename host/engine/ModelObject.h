// A mesh (".x") or configuration (".cfg") object of the objects library. A loaded object
// hands out positions with normals (stride 24) and triangle-list indices.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API ModelObject : public iobject, public iobject3dx {
public:
    enum class Kind { Mesh, Config };

    explicit ModelObject(Kind kind);
    virtual ~ModelObject();

    void release() override;
    bool query_interface(const InterfaceId& id, void** out) override;
    bool load(const char* path) override;
    int get_vertices(int* stride, const void** data) override;
    int get_indices(const WORD** data) override;

    Kind kind() const { return kind_; }

private:
    Kind kind_;
    bool loaded_ = false;
    std::vector<float> vertices_;
    std::vector<std::uint16_t> indices_;
};

}  // namespace vireo
