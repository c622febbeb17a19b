#pragma once

#include <QString>
#include <vector>

#include "GuiExport.h"

class QAbstractItemModel;

namespace Gui {

// Writes a table model into an Excel workbook: "<file name>.xlsx", one sheet named after the
// table with a row of field captions (bold) and a row per model row, and the picture of
// imageFile, when one is named, to the right of the table. Numbers are numeric cells in
// every field, so that a spreadsheet sums and sorts them; a field of the type "char(N)"
// holds any other value as text of at most N characters.
class GUI_EXPORT ExportExcelObject {
public:
    // Error codes of exportExcel besides those of libxlsxwriter (lxw_error, 1 to 99).
    static constexpr int kNoModel = 100;
    static constexpr int kNoFileName = 101;
    static constexpr int kImageUnreadable = 102;

    ExportExcelObject(const QString& fileName, const QString& tableName, QAbstractItemModel* model);
    ~ExportExcelObject();

    // Declares the model's column as the next field of the sheet.
    void addField(int column, const QString& caption, const QString& type);

    // The workbook written: the file name with ".xlsx".
    QString workbookPath() const;

    // 0 when the workbook was written, else an error code.
    int exportExcel();

    // An image file (any format the host reads) to place beside the table; empty for none.
    QString imageFile;

private:
    struct Field {
        int column;
        QString caption;
        QString type;
    };

    QString fileName;
    QString tableName;
    QAbstractItemModel* model;
    std::vector<Field> fields;
};

}  // namespace Gui
