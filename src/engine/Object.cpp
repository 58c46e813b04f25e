/*
 * Gives each object an instance id and an anchor shared with its handles, and sends destroy
 * requests through the virtual DestroyRequested. By default that only clears the anchor's pointer
 * and frees nothing.
 */
#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> nextInstanceId{1};
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : instanceId_(nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      name_(std::move(name)),
      anchor_(std::make_shared<detail::Anchor>()) {
    anchor_->object = this;
}

// Covers objects deleted without a destroy request; remaining handles keep the anchor alive.
Object::~Object() { anchor_->object = nullptr; }

void Object::Destroy(Object* object) {
    if (object != nullptr && !object->IsDestroyed()) object->DestroyRequested(false);
}

void Object::DestroyImmediate(Object* object) {
    if (object != nullptr && !object->IsDestroyed()) object->DestroyRequested(true);
}

void Object::DestroyRequested(bool /*immediate*/) { MarkDestroyed(); }

}  // namespace engine
