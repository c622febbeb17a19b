/*
 * Shows the capture layer's property frames as Qt dialogs. The installed handler turns away a
 * frame without a device and otherwise picks the page by the frame's streamFormat flag. Both pages
 * get their dialog from newDialog and run it modally, so the handler returns only after the user
 * has closed it. Only the stream format page changes the device.
 */
#include "PropertyPages.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "SubtypeTable.h"

namespace CameraDevice {

using platform::capture::MediaFormat;
using platform::capture::PropertyFrame;

namespace {

QString formatText(const MediaFormat& format)
{
    return QStringLiteral("%1  %2 x %3").arg(QString::fromLatin1(subtypeName(format.subtype))).arg(format.width).arg(format.height);
}

// The frame's owner must be a QWidget or null, as it is cast without a check. The caller owns the
// dialog and receives its layout through the second parameter.
QDialog* newDialog(const PropertyFrame& frame, QVBoxLayout*& layout)
{
    auto* dialog = new QDialog(static_cast<QWidget*>(frame.owner));
    dialog->setWindowTitle(QString::fromStdString(frame.caption));
    dialog->move(frame.x, frame.y);
    layout = new QVBoxLayout(dialog);
    return dialog;
}

int showStreamFormatPage(const PropertyFrame& frame)
{
    QVBoxLayout* layout = nullptr;
    // Deleting the dialog at the end of the function also deletes its child widgets, so the ones
    // created below need no delete of their own.
    std::unique_ptr<QDialog> dialog(newDialog(frame, layout));
    auto* formats = new QComboBox(dialog.get());
    MediaFormat current;
    frame.device->currentFormat(current);
    // The box gets one item for each entry, in the same order, so an index of the box is also an
    // index into this list.
    const std::vector<MediaFormat> offered = frame.device->formats();
    for (const MediaFormat& format : offered) {
        formats->addItem(formatText(format));
        // When several formats are of the current one's kind, the last of them ends up selected;
        // when none is, the box stays on its first item.
        if (format.sameKind(current))
            formats->setCurrentIndex(formats->count() - 1);
    }
    layout->addWidget(new QLabel(QObject::tr("Output size and colour space"), dialog.get()));
    layout->addWidget(formats);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    // An empty list leaves the box at index -1, and then OK sets nothing.
    if (dialog->exec() == QDialog::Accepted && formats->currentIndex() >= 0)
        frame.device->setFormat(offered.at(static_cast<size_t>(formats->currentIndex())));
    return 0;
}

int showDevicePages(const PropertyFrame& frame)
{
    QVBoxLayout* layout = nullptr;
    std::unique_ptr<QDialog> dialog(newDialog(frame, layout));
    QStringList pages;
    for (const std::string& page : frame.pages)
        pages.append(QString::fromStdString(page));
    MediaFormat current;
    const bool known = frame.device->currentFormat(current);
    layout->addWidget(new QLabel(QString::fromStdString(frame.device->friendlyName()), dialog.get()));
    layout->addWidget(new QLabel(QObject::tr("Pages: %1").arg(pages.join(QStringLiteral(", "))), dialog.get()));
    layout->addWidget(new QLabel(QObject::tr("Format: %1").arg(known ? formatText(current) : QObject::tr("unknown")),
                                 dialog.get()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    // Close has the reject role in Qt, so the button box emits rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    dialog->exec();
    return 0;
}

}  // namespace

platform::capture::PropertyFrameHandler installPropertyPages()
{
    return platform::capture::setPropertyFrameHandler([](const PropertyFrame& frame) {
        if (!frame.device)
            return static_cast<int>(0x80070057u);
        return frame.streamFormat ? showStreamFormatPage(frame) : showDevicePages(frame);
    });
}

}  // namespace CameraDevice
