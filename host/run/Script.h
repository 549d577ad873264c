// One line of an orvex-run script.
#pragma once
#include <string>

struct Directive {
    enum class Kind { Skip, Size, Cmd, Frame, Down, Move, Up, Click, Dialog, DialogCancel, Png, Property };
    Kind kind = Kind::Skip;
    int x = 0, y = 0;    // size W H, pointer positions; frame count in x
    std::string name;    // command or property name
    std::string text;    // command argument, click element, dialog path, png path, property value
};

// False with error set for a line that is not a directive. A trailing CR is ignored.
bool parseDirective(const std::string& line, Directive& out, std::string& error);
