// Carries out script directives on a session.
#pragma once
#include <string>

#include "run/Script.h"
#include "engine/Session.h"

// picturesOff says why there are no pictures ("" while they are on), for "png" to tell.
// False with error set when the directive cannot be carried out.
bool runDirective(vireo::Session& session, const Directive& directive, const std::string& picturesOff,
                  std::string& error);
