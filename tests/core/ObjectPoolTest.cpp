#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ObjectPool.h"

namespace {

using Framework::IPoolableObject;
using Framework::ListPool;
using Framework::ObjectPool;
using Framework::ObjectPoolEx;

// Pools are per type for the whole program, so every test pools a type of its own.
struct Item : IPoolableObject {
    static inline int resets = 0;
    static inline int alive = 0;
    std::string label;
    explicit Item(std::string l = "new") : label(std::move(l)) { ++alive; }
    ~Item() override { --alive; }
    void Reset() override {
        ++resets;
        label = "reset";
    }
};

TEST(ObjectPool, KeepsUpToTheCapacityAndHandsOutTheOldestFirst) {
    auto& pool = ObjectPool<Item>::Instance();
    pool.SetCapacity(2);
    auto a = pool.GetObject("a");
    auto b = pool.GetObject("b");
    auto c = pool.GetObject();
    EXPECT_EQ(c->label, "new");
    const Item* pa = a.get();
    const Item* pb = b.get();
    pool.DisposeObject(std::move(a));
    pool.DisposeObject(std::move(b));
    pool.DisposeObject(std::move(c));  // over the capacity: reset, then released
    EXPECT_EQ(Item::resets, 3);
    EXPECT_EQ(Item::alive, 2);
    EXPECT_EQ(pool.GetObjectCount(), 2);

    pool.DisposeObject(nullptr);
    EXPECT_EQ(pool.GetObjectCount(), 2);

    // First in, first out; a pooled object ignores the constructor arguments.
    auto first = pool.GetObject("ignored");
    EXPECT_EQ(first.get(), pa);
    EXPECT_EQ(first->label, "reset");
    EXPECT_EQ(pool.GetObject().get(), pb);
    EXPECT_EQ(pool.GetObjectCount(), 0);
}

struct Shared {};

TEST(ObjectPool, EveryUserOfATypeSharesItsObjectsAndCapacity) {
    // A pool made by hand is another user of the same per-type storage.
    ObjectPool<Shared> other;
    auto& pool = ObjectPool<Shared>::Instance();
    other.SetCapacity(1);
    pool.DisposeObject(std::make_unique<Shared>());
    other.DisposeObject(std::make_unique<Shared>());  // the capacity of 1 applies to both users
    EXPECT_EQ(pool.GetObjectCount(), 1);
    EXPECT_EQ(other.GetObjectCount(), 1);

    // A smaller capacity keeps what is already pooled.
    pool.SetCapacity(3);
    pool.DisposeObject(std::make_unique<Shared>());
    pool.SetCapacity(0);
    EXPECT_EQ(other.GetObjectCount(), 2);
    other.ClearObjects();
    EXPECT_EQ(pool.GetObjectCount(), 0);
}

#ifndef NDEBUG
struct Twice : IPoolableObject {
    int resets = 0;
    void Reset() override { ++resets; }
};

TEST(ObjectPool, ASecondGiveBackIsRefusedInDebugBuilds) {
    auto& pool = ObjectPool<Twice>::Instance();
    auto obj = pool.GetObject();
    Twice* raw = obj.get();
    pool.DisposeObject(std::move(obj));
    // A second owner of an object already given back: refused, neither pooled again nor freed
    // (the sanitizer build would report a double free).
    EXPECT_THROW(pool.DisposeObject(std::unique_ptr<Twice>(raw)), std::logic_error);
    EXPECT_EQ(pool.GetObjectCount(), 1);
    EXPECT_EQ(raw->resets, 1);
    auto again = pool.GetObject();
    EXPECT_EQ(again.get(), raw);
    EXPECT_NE(pool.GetObject().get(), raw);
}
#endif

struct Plain {
    int value = 0;
};

TEST(ObjectPoolEx, RunsItsResetActionAndListPoolEmptiesLists) {
    auto& pool = ObjectPoolEx<Plain>::Instance();
    pool.DisposeObject(std::make_unique<Plain>(Plain{5}));  // no action set: kept as it is
    EXPECT_EQ(pool.GetObject()->value, 5);
    pool.SetResetAction([](Plain& p) { p.value = -1; });
    pool.DisposeObject(std::make_unique<Plain>(Plain{6}));
    EXPECT_EQ(pool.GetObject()->value, -1);

    auto& lists = ListPool<int>::Instance();
    auto list = lists.Get();
    EXPECT_TRUE(list->empty());
    list->assign({1, 2, 3});
    const auto* same = list.get();
    lists.Dispose(std::move(list));
    auto back = lists.Get();
    EXPECT_EQ(back.get(), same);
    EXPECT_TRUE(back->empty());
    EXPECT_GE(back->capacity(), 3u);  // the storage is what is reused
}

}  // namespace
