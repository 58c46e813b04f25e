/*
 * Checks the type records that KIV_TYPE gives a class, and how engine::Ref notices that its target
 * is gone. RegisterType returns a record that the test finds again by full or short name, compares
 * along the base chain and uses to create an object.
 */
#include <gtest/gtest.h>

#include "engine/Object.h"

namespace {

class Animal : public engine::Object {
    KIV_TYPE(Animal, engine::Object, "Zoo.Animal")
};
class Cat : public Animal {
    KIV_TYPE(Cat, Animal, "Zoo.Cat")
};
class Abstract : public engine::Object {
    KIV_TYPE(Abstract, engine::Object, "Zoo.Generic`1")
    virtual void Pure() = 0;
};

TEST(TypeRegistry, NamesBasesAndCreation) {
    const auto& cat = engine::RegisterType<Cat>();
    EXPECT_EQ(cat.FullName(), "Zoo.Cat");
    EXPECT_EQ(cat.Name(), "Cat");
    EXPECT_EQ(cat.Namespace(), "Zoo");
    EXPECT_TRUE(cat.IsA(Animal::StaticType()));
    EXPECT_TRUE(cat.IsA(engine::Object::StaticType()));
    EXPECT_FALSE(Animal::StaticType().IsA(cat));
    EXPECT_EQ(engine::TypeRegistry::Instance().Find("Zoo.Cat"), &cat);
    EXPECT_EQ(engine::TypeRegistry::Instance().Find("Cat"), &cat);
    EXPECT_EQ(engine::TypeRegistry::Instance().Find("Zoo.Dog"), nullptr);
    auto made = cat.Create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->GetType(), &cat);

    // The pure virtual function rules out creation, and the short name loses both the namespace
    // and the `1 suffix.
    const auto& generic = engine::RegisterType<Abstract>();
    EXPECT_EQ(generic.Name(), "Generic");
    EXPECT_FALSE(generic.CanCreate());
}

TEST(Ref, ReadsAsNoneOnceDestroyed) {
    engine::Ref<Animal> keep;
    {
        auto cat = std::make_unique<Cat>();
        engine::Ref<Cat> ref(cat.get());
        keep = ref;
        EXPECT_TRUE(keep);
        EXPECT_TRUE(keep == ref);
        EXPECT_TRUE(keep.As<Cat>());
    }
    // The unique_ptr died with the inner scope; keep, copied from ref, did not extend its life.
    EXPECT_FALSE(keep);
    EXPECT_TRUE(keep == nullptr);
    EXPECT_THROW((void)keep->GetName(), engine::DestroyedObjectError);
}

}  // namespace
