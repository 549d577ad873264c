// What the scene needs of the plug-in object that holds it: the host's event sink and the
// host object's collision object. Either is null until the host hands it over.
#pragma once

class icollisionobject;
class ieventsink;

class SceneHost {
public:
    virtual ieventsink* hostEvents() const = 0;
    virtual icollisionobject* hostCollisionObject() const = 0;

protected:
    ~SceneHost() = default;
};
