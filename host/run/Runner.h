// Carries out script directives on a session.
#pragma once
#include <string>

#include "run/Script.h"
#include "run/Session.h"

// False with error set when the directive cannot be carried out (pictures, for now).
bool runDirective(Session& session, const Directive& directive, std::string& error);
