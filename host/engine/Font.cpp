/*
 * Keeps a face, height and text but measures nothing. release deletes the object, so it must be
 * made with new.
 */
#include "engine/Font.h"

namespace vireo {

Font::Font(const char* face, int height) : face_(face != nullptr ? face : ""), height_(height) {}
Font::~Font() = default;

void Font::release() { delete this; }

void Font::set_text(const char* text) { text_ = text != nullptr ? text : ""; }

int Font::text_width() { return 0; }

int Font::text_height() { return 0; }

void Font::draw_text(float, float, D3DCOLOR, const char*, int) {}

}  // namespace vireo
