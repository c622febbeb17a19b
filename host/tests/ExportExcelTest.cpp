/*
 * Exports a small table to an .xlsx workbook and reads it back with openpyxl in a Python process,
 * so the result is judged by a library independent of the exporter. The fixture fills a model of
 * two rows and four columns. Each workbook test picks columns with addField, runs exportExcel and
 * compares the JSON object from readBack. The failure test looks only at return codes and at
 * whether a file was left behind. Without the Python packages all of these tests are skipped.
 */
#include <gtest/gtest.h>

#include <Gui/ExportExcelObject.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Reads the workbook back with openpyxl (which needs Pillow for pictures): the sheets, the
// cells of the first one as text, their types, and the sizes of its pictures.
const char* const kReadBack = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = [[None if v is None else (v if isinstance(v, str) else repr(v)) for v in row] for row in sheet.iter_rows(values_only=True)]
types = [[type(c.value).__name__ for c in row] for row in sheet.iter_rows()]
images = [[image.width, image.height] for image in sheet._images]
print(json.dumps({"sheets": book.sheetnames, "cells": cells, "types": types, "images": images,
                  "bold": bool(sheet.cell(1, 1).font.b)}))
)";

// Debian's own interpreter, which sees the python3-openpyxl package, before any other on the path.
QString python3()
{
    // Given a list of folders, findExecutable looks nowhere else. The bare name used as a fallback
    // leaves the search of the path to QProcess.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

// Runs the script with -c, which makes the workbook path sys.argv[1], and parses the printed JSON.
// On failure it records a test failure and returns an empty object, so the caller goes on and its
// own checks fail too. ASSERT macros cannot be used here because the function returns a value.
QJsonObject readBack(const QString& workbook)
{
    QProcess python;
    python.start(python3(), {QStringLiteral("-c"), QString::fromUtf8(kReadBack), workbook});
    // waitForFinished is also false when the interpreter did not start, and the exit code is read
    // only once the process has finished.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << workbook.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

bool openpyxlAvailable()
{
    // execute returns a negative value when the program cannot be started, so a missing
    // interpreter counts as unavailable just like a failed import.
    return QProcess::execute(python3(), {QStringLiteral("-c"), QStringLiteral("import openpyxl, PIL")}) == 0;
}

class ExportExcel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp returns from it at once and keeps the test body from running.
        if (!openpyxlAvailable())
            GTEST_SKIP() << "python3 with openpyxl and Pillow (Debian python3-openpyxl, python3-pil; scripts/setup) "
                            "reads the workbooks back";
        model.setHorizontalHeaderLabels({"ID", "Area", "Diameter", "Name"});
        // The second Area value has 13 significant digits and would lose some in a default
        // six-digit conversion to text. The whole number 1.0 shows how a double without a fraction
        // is written.
        const QList<QList<QVariant>> rows{{0, 12.5, 4.25, "alpha"}, {1, 1234567.891234, 1.0, "be"}};
        for (const auto& values : rows) {
            QList<QStandardItem*> items;
            for (const QVariant& value : values) {
                auto* item = new QStandardItem;
                // setData keeps the type of the variant, so the exporter can see an int or a
                // double where setText would have left a string.
                item->setData(value, Qt::DisplayRole);
                items.append(item);
            }
            // The model takes ownership of the items.
            model.appendRow(items);
        }
    }

    // The folder is deleted with the fixture, and the workbooks written in it go with it.
    QTemporaryDir folder;
    QStandardItemModel model;
};

}  // namespace

TEST_F(ExportExcel, WritesTheSheetFieldsRowsAndPicture)
{
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::red);
    const QString bmp = folder.filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(picture.save(bmp));

    // The path is given without a suffix; the exporter adds .xlsx, as workbookPath shows below.
    Gui::ExportExcelObject exporter(folder.filePath(QStringLiteral("20240102030405")), QStringLiteral("MeasureData"),
                                    &model);
    // The first argument is the model's column. Column 3, the name, is not added and so must not
    // appear in the sheet.
    exporter.addField(0, QStringLiteral("ID"), QStringLiteral("char(20)"));
    exporter.addField(1, QStringLiteral("Area"), QStringLiteral("char(20)"));
    exporter.addField(2, QStringLiteral("Diameter"), QStringLiteral("char(20)"));
    exporter.imageFile = bmp;
    ASSERT_EQ(exporter.exportExcel(), 0);
    EXPECT_EQ(exporter.workbookPath(), folder.filePath(QStringLiteral("20240102030405.xlsx")));

    const QJsonObject book = readBack(exporter.workbookPath());
    EXPECT_EQ(book.value("sheets").toArray(), QJsonArray({"MeasureData"}));
    const QJsonArray cells = book.value("cells").toArray();
    // One heading row and the two rows of the model.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].toArray(), QJsonArray({"ID", "Area", "Diameter"}));
    EXPECT_EQ(cells[1].toArray(), QJsonArray({"0", "12.5", "4.25"}));
    EXPECT_EQ(cells[2].toArray(), QJsonArray({"1", "1234567.891234", "1"}));
    EXPECT_EQ(book.value("types").toArray()[1].toArray(), QJsonArray({"int", "float", "float"}))
        << "numbers are numeric cells in char(20) fields too";
    // The diameter 1.0 comes back as the integer 1, since the cell holds no fraction.
    EXPECT_EQ(book.value("types").toArray()[2].toArray(), QJsonArray({"int", "float", "int"}));
    EXPECT_TRUE(book.value("bold").toBool());
    QJsonArray images;
    // Appending nests the inner array as one element, whereas braces around a single QJsonArray
    // may copy it instead.
    images.append(QJsonArray{40, 30});
    EXPECT_EQ(book.value("images").toArray(), images);
}

TEST_F(ExportExcel, TextIsCutToItsLengthAndNumbersStayNumbers)
{
    // The slash, colon and question mark are not allowed in sheet names, and each becomes an
    // underscore.
    Gui::ExportExcelObject exporter(folder.filePath(QStringLiteral("numbers")), QStringLiteral("Table/With:Marks?"),
                                    &model);
    exporter.addField(1, QStringLiteral("Area"), QStringLiteral("double"));
    // The same model column may be exported twice. A length of 3 does not cut 12.5, which has four
    // characters, because it is a number; the text alpha is cut to alp, and be is short enough to
    // stay whole.
    exporter.addField(1, QStringLiteral("Short"), QStringLiteral("char(3)"));
    exporter.addField(3, QStringLiteral("Name"), QStringLiteral("char(3)"));
    ASSERT_EQ(exporter.exportExcel(), 0);
    const QJsonObject book = readBack(exporter.workbookPath());
    EXPECT_EQ(book.value("sheets").toArray(), QJsonArray({"Table_With_Marks_"}));
    const QJsonArray cells = book.value("cells").toArray();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[1].toArray(), QJsonArray({"12.5", "12.5", "alp"}));
    EXPECT_EQ(cells[2].toArray(), QJsonArray({"1234567.891234", "1234567.891234", "be"}));
    EXPECT_EQ(book.value("types").toArray()[1].toArray(), QJsonArray({"float", "float", "str"}));
    EXPECT_TRUE(book.value("images").toArray().isEmpty());
}

TEST_F(ExportExcel, FailuresGiveTheirCode)
{
    Gui::ExportExcelObject noModel(folder.filePath(QStringLiteral("a")), QStringLiteral("T"), nullptr);
    EXPECT_EQ(noModel.exportExcel(), Gui::ExportExcelObject::kNoModel);

    Gui::ExportExcelObject badImage(folder.filePath(QStringLiteral("b")), QStringLiteral("T"), &model);
    badImage.imageFile = folder.filePath(QStringLiteral("missing.bmp"));
    EXPECT_EQ(badImage.exportExcel(), Gui::ExportExcelObject::kImageUnreadable);
    // An unreadable picture must stop the export without leaving a workbook behind.
    EXPECT_FALSE(QFile::exists(badImage.workbookPath()));

    Gui::ExportExcelObject noFolder(folder.filePath(QStringLiteral("no/such/folder/c")), QStringLiteral("T"), &model);
    const int code = noFolder.exportExcel();
    EXPECT_NE(code, 0);
    // Codes below kNoModel come from the writer, which lets a caller tell them from the exporter's
    // own kNoModel.
    EXPECT_LT(code, Gui::ExportExcelObject::kNoModel) << "a writer failure has the writer's code";
}
