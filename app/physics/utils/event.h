// Event records dispatched by an EventTarget. Each is reused: a world keeps one object per type.
#pragma once

#include <string>

namespace vaylo::physics {

class Body;
class ContactEquation;
class EventTarget;

class Event {
public:
    explicit Event(std::string type) : type(std::move(type)) {}
    virtual ~Event() = default;

    std::string type;
    EventTarget* target = nullptr;
};

// "addBody", "removeBody" on a world; "sleepy", "sleep", "wakeup" on a body.
class BodyEvent : public Event {
public:
    using Event::Event;
};

// "collide" on each body of a contact (also the class of the world's "preStep"/"postStep").
class CollideEvent : public Event {
public:
    using Event::Event;
    Body* body = nullptr;                // the other body
    ContactEquation* contact = nullptr;  // the contact point's equation
};

// "beginContact", "endContact" on a world.
class ContactEvent : public Event {
public:
    using Event::Event;
};

// "beginShapeContact", "endShapeContact" on a world.
class ShapeContactEvent : public Event {
public:
    using Event::Event;
};

}  // namespace vaylo::physics
