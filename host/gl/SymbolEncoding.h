// The "Symbol" face's letters: ASCII letters stand for Greek ones (d is δ); any other
// character is itself. Every host's labels translate with it.
#pragma once
#include "engine/VireoApi.h"

namespace vireo {

VIREO_API char32_t symbolToUnicode(char32_t c);

}  // namespace vireo
