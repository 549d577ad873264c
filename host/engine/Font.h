// A font of the objects library without pictures: it measures 0 and draws nothing.
#pragma once
#include <string>

#include "engine/VireoApi.h"
#include "vireo/ObjectsLibrary.h"

namespace vireo {

class VIREO_API Font : public ifont {
public:
    Font(const char* face, int height);
    virtual ~Font();

    void release() override;
    void set_text(const char* text) override;
    int text_width() override;
    int text_height() override;
    void draw_text(float x, float y, D3DCOLOR argb, const char* text, int flags) override;

    const std::string& face() const { return face_; }
    int height() const { return height_; }

private:
    std::string face_;
    int height_;
    std::string text_;
};

}  // namespace vireo
