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

Object::~Object() { anchor_->object = nullptr; }

}  // namespace engine
