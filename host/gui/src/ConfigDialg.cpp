/*
 * Edits the stage's serial port, motion numbers and preset positions, which are kept in one
 * settings group. The constructor makes a spin box for each row of kNumbers and loads the stored
 * values, or the defaults where none are stored. accept() writes everything back under the same
 * keys. Presets are shown as comma-separated text and stored as packed 16-bit values, with
 * presetText() and presetPoints() converting between the two.
 */
#include "Gui/ConfigDialg.h"

#include <QDataStream>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include <Base/AppConfig.h>

namespace Gui {

namespace {

// Used as a key prefix when reading and as the group when writing; both must name the same place.
const char* const kGroup = "Stagora";

struct NumberKey {
    const char* key;
    const char* label;
    int defaultValue;
    int minimum;
    int maximum;
};

// The settings shown as numbers, with their defaults and the ranges the stage can take.
constexpr NumberKey kNumbers[] = {
    {"BaudRate", "Baud rate (12 = 9600)", 12, 0, 21},
    {"DataBits", "Data bits (3 = 8)", 3, 0, 3},
    {"Parity", "Parity (0 = none)", 0, 0, 4},
    {"StopBits", "Stop bits (0 = one)", 0, 0, 2},
    {"Flow", "Flow control (0 = off)", 0, 0, 2},
    {"UnitStep", "Jog step", 1, 1, 999999},
    {"StartSpeed", "Start speed", 1, 0, 999999},
    {"RunningSpeed", "Running speed", 1, 0, 999999},
    {"Acceleration", "Acceleration", 1, 0, 999999},
    {"PresetNum", "Presets", 6, 0, 64},
    {"TimeOut", "Time allowed for a move (ms)", 5000, 100, 600000},
};

// Null when there is no configuration; the dialog then shows its defaults, and accept() closes
// without saving.
QSettings* settings()
{
    Base::AppConfig* config = YrBaseAppConfig();
    return config ? config->appSettings() : nullptr;
}

// "PresetPoint": signed 16-bit values, big-endian, as a QDataStream writes them.
QString presetText(const QByteArray& points)
{
    QDataStream stream(points);
    QStringList values;
    qint16 value = 0;
    // The bytes 00 64 ff 9c, for example, give "100, -100".
    while (!stream.atEnd()) {
        stream >> value;
        values.append(QString::number(value));
    }
    return values.join(QStringLiteral(", "));
}

QByteArray presetPoints(const QString& text)
{
    QByteArray points;
    QDataStream stream(&points, QIODevice::WriteOnly);
    // Limited before the cast, which would otherwise wrap 40000 round to -25536. Text that is no
    // number counts as 0, and empty parts are dropped: "10,,x,40000" stores 10, 0 and 32767.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        stream << static_cast<qint16>(qBound(-32768, part.trimmed().toInt(), 32767));
    return points;
}

}  // namespace

// Only points at the widgets. They are children of the dialog and are deleted with it, so the
// destructor frees just this holder.
class ConfigDialg::Fields {
public:
    QLineEdit* portName = nullptr;
    QList<QSpinBox*> numbers;
    QLineEdit* presets = nullptr;
};

ConfigDialg::ConfigDialg(QWidget* parent)
    : QDialog(parent)
    , fields(new Fields)
{
    setObjectName(QStringLiteral("ConfigDialg"));
    setWindowTitle(tr("Configuration"));
    auto* form = new QFormLayout(this);
    QSettings* store = settings();
    // Gives the fallback both when the key is absent and when there is no settings store.
    const auto value = [store](const QString& key, const QVariant& fallback) {
        return store ? store->value(QStringLiteral("%1/%2").arg(kGroup, key), fallback) : fallback;
    };
    fields->portName = new QLineEdit(value(QStringLiteral("ComName"), QStringLiteral("COM1")).toString(), this);
    fields->portName->setObjectName(QStringLiteral("ComName"));
    form->addRow(tr("Serial port"), fields->portName);
    for (const NumberKey& number : kNumbers) {
        auto* box = new QSpinBox(this);
        // The object name doubles as the settings key when accept() saves the box, so changing it
        // would lose the stored value.
        box->setObjectName(QString::fromLatin1(number.key));
        // Must come before the value: a new spin box ends at 99 and would cut the default TimeOut
        // of 5000 down to that. A stored value outside the range is moved to the nearest limit, so
        // a TimeOut of 50 shows as 100.
        box->setRange(number.minimum, number.maximum);
        box->setValue(value(QString::fromLatin1(number.key), number.defaultValue).toInt());
        form->addRow(tr(number.label), box);
        fields->numbers.append(box);
    }
    fields->presets = new QLineEdit(presetText(value(QStringLiteral("PresetPoint"), QByteArray()).toByteArray()), this);
    fields->presets->setObjectName(QStringLiteral("PresetPoint"));
    fields->presets->setPlaceholderText(tr("positions, separated by commas"));
    form->addRow(tr("Preset positions"), fields->presets);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

ConfigDialg::~ConfigDialg()
{
    delete fields;
}

void ConfigDialg::accept()
{
    if (QSettings* store = settings()) {
        // Inside the group a key such as "ComName" lands where the constructor reads
        // "Stagora/ComName". endGroup() has to follow, because the store is shared and later keys
        // would otherwise get the prefix too.
        store->beginGroup(kGroup);
        store->setValue(QStringLiteral("ComName"), fields->portName->text());
        for (QSpinBox* box : fields->numbers)
            store->setValue(box->objectName(), box->value());
        store->setValue(QStringLiteral("PresetPoint"), presetPoints(fields->presets->text()));
        store->endGroup();
        // Writes the changes out now instead of leaving them for QSettings to save later.
        store->sync();
    }
    QDialog::accept();
}

}  // namespace Gui
