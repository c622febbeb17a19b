/*
 * Checks type lookup by name, file name filter strings, stored folders and point distance. The
 * type test turns on scope: a record is expected to be found only while its TypeInit lives. The
 * folder test shares state behind free functions, so it must read the defaults before it writes.
 */
#include <gtest/gtest.h>

#include <QList>

#include "Base/FilenameFilter.h"
#include "Base/Geometry.h"
#include "Base/PersistentDir.h"
#include "Base/StateRoot.h"
#include "Base/Type.h"

TEST(Type, TypeInitEntersTheRecordForAsLongAsItLives)
{
    const Base::Type root{"Test::Root", nullptr, nullptr};
    const Base::Type child{"Test::Child", &root, nullptr};
    EXPECT_EQ(child.base(), &root);
    EXPECT_EQ(root.base(), nullptr);
    // Constructing a Type is not enough to make it findable; the lookup stays null until a
    // TypeInit registers it.
    EXPECT_EQ(Base::Type::fromName("Test::Child"), nullptr);
    {
        Base::TypeInit init(&child);
        EXPECT_EQ(Base::Type::fromName("Test::Child"), &child);
        const Base::Type twin{"Test::Child", nullptr, nullptr};
        // The twin has the same name but another address, so comparing pointers shows which record
        // the lookup kept.
        Base::TypeInit second(&twin);
        EXPECT_EQ(Base::Type::fromName("Test::Child"), &child) << "a second record took over the name";
    }
    EXPECT_EQ(Base::Type::fromName("Test::Child"), nullptr) << "the record outlived its registration";
    EXPECT_EQ(Base::Type::fromName(nullptr), nullptr);
    Base::TypeInit nothing(nullptr);
}

TEST(FilenameFilter, TitleAndSuffixPatterns)
{
    EXPECT_EQ(Base::FilenameFilter(QStringLiteral("All supported images"), QStringList{"bmp", "png", "tif"}),
              QStringLiteral("All supported images (*.bmp *.png *.tif)"));
    EXPECT_EQ(Base::FilenameFilter(QStringLiteral("jpg"), QList<QByteArray>{"jpg"}), QStringLiteral("jpg (*.jpg)"));
}

TEST(PersistentDir, KindsKeepTheirFolderAcrossReadsWithDefaults)
{
    EXPECT_EQ(YrBaseGetPersistentDir(0), QString());
    EXPECT_EQ(YrBaseGetPersistentDir(2), Base::stateRoot() + QStringLiteral("/Reports"));
    YrBaseSetPersistentDir(0, QStringLiteral("/data/images"));
    YrBaseSetPersistentDir(2, QStringLiteral("/data/reports"));
    EXPECT_EQ(YrBaseGetPersistentDir(0), QStringLiteral("/data/images"));
    EXPECT_EQ(YrBaseGetPersistentDir(2), QStringLiteral("/data/reports"));
    // Kind 1 was never written, so an empty result shows that writing kinds 0 and 2 did not spill
    // over.
    EXPECT_EQ(YrBaseGetPersistentDir(1), QString());
}

TEST(Geometry, LineDistance)
{
    // The offsets are 3 and 4, so the distance is 5.
    EXPECT_DOUBLE_EQ(Base::QCalcLineDistance(QPointF(1, 1), QPointF(4, 5)), 5.0);
    EXPECT_DOUBLE_EQ(Base::QCalcLineDistance(QPointF(2, 2), QPointF(2, 2)), 0.0);
}
