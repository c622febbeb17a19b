/*
 * Writes chosen columns of a table model to an .xlsx workbook with libxlsxwriter, under a bold
 * header row and with an optional picture beside the table. addField must be called first, in the
 * order the columns should appear. exportExcel then checks its inputs and reads the picture before
 * it creates the workbook, fills the cells and closes it. Its result is either one of the class's
 * own codes or a libxlsxwriter error code.
 */
#include "Gui/ExportExcelObject.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

constexpr int kSheetNameLength = 31;
constexpr double kImageWidth = 800.0;

// Excel refuses sheet names longer than 31 characters or holding []:*?/\.
QString sheetName(const QString& table)
{
    QString name = table;
    // Each forbidden character becomes one underscore, so "a/b" turns into "a_b" and the length is
    // unchanged before the cut.
    name.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
    name = name.left(kSheetNameLength);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// The N of a "char(N)" type, or -1 for any other type.
int textLength(const QString& type)
{
    // The pattern is anchored at both ends: "char(20)" gives 20 and "CHAR ( 8 )" gives 8, but
    // "varchar(20)" gives -1.
    static const QRegularExpression charType(QStringLiteral("^\\s*char\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charType.match(type);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool isNumber(const QVariant& value)
{
    // The cast is needed because QVariant's own type enum has no Float. Digits held in a string
    // are not numbers here, so a code such as "007" keeps its zeros.
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace Gui {

ExportExcelObject::ExportExcelObject(const QString& fileName, const QString& tableName, QAbstractItemModel* model)
    : fileName(fileName)
    , tableName(tableName)
    , model(model)
{
}

ExportExcelObject::~ExportExcelObject() = default;

void ExportExcelObject::addField(int column, const QString& caption, const QString& type)
{
    fields.push_back({column, caption, type});
}

QString ExportExcelObject::workbookPath() const
{
    return fileName + QStringLiteral(".xlsx");
}

int ExportExcelObject::exportExcel()
{
    if (!model)
        return kNoModel;
    if (fileName.isEmpty())
        return kNoFileName;
    QByteArray picture;
    QImage image;
    if (!imageFile.isEmpty()) {
        image = QImage(imageFile);
        // The picture is encoded again as PNG in memory, so any format Qt can read will do.
        // Failing at this point leaves no workbook behind.
        QBuffer buffer(&picture);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return kImageUnreadable;
    }

    // This only sets up the workbook in memory. The file is written by workbook_close, whose
    // result therefore also reports a path that cannot be written.
    lxw_workbook* workbook = workbook_new(QFile::encodeName(workbookPath()).constData());
    if (!workbook)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName(tableName).toUtf8().constData());
    if (!sheet) {
        // Closing is also what frees the workbook, so it is needed on this path too.
        workbook_close(workbook);
        return LXW_ERROR_PARAMETER_VALIDATION;
    }
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    // The sheet column is the field's position, not its model column: fields for model columns 4
    // and 1 land in sheet columns 0 and 1.
    for (size_t i = 0; i < fields.size(); ++i)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i), fields[i].caption.toUtf8().constData(), header);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant value = model->data(model->index(row, fields[i].column));
            // The length cuts text cells only. "char(3)" turns "ABCDE" into "ABC", while -1 makes
            // left keep the whole string.
            const int length = textLength(fields[i].type);
            // Sheet row 0 holds the captions, so model row 0 goes to sheet row 1.
            const auto sheetRow = static_cast<lxw_row_t>(row + 1);
            const auto sheetColumn = static_cast<lxw_col_t>(i);
            if (isNumber(value))
                worksheet_write_number(sheet, sheetRow, sheetColumn, value.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, sheetRow, sheetColumn,
                                       value.toString().left(length < 0 ? -1 : length).toUtf8().constData(),
                                       nullptr);
        }
    }
    if (!picture.isEmpty()) {
        lxw_image_options options = {};
        // Only shrinks, by the same factor both ways to keep the proportions: a picture 1600 wide
        // gets 0.5, one 400 wide stays at 1.0.
        options.x_scale = options.y_scale = std::min(1.0, kImageWidth / image.width());
        // Leaves one empty column after the table: three fields fill columns 0 to 2 and the
        // picture starts at column 4.
        worksheet_insert_image_buffer_opt(sheet, 0, static_cast<lxw_col_t>(fields.size() + 1),
                                          reinterpret_cast<const unsigned char*>(picture.constData()),
                                          static_cast<size_t>(picture.size()), &options);
    }
    return workbook_close(workbook);
}

}  // namespace Gui
