#pragma once

#include <QMainWindow>
#include <memory>

class QTabWidget;

namespace Tallomir {

class TallomirAdjust;
class TallomirImageView;
class TallomirReport;
class TallomirReportData;
struct TallomirFormPrivate;

// The counting window: the image view on the left, the "Operation" and "Report" panels on
// the right. It takes its image from a file, the host's live camera image or the command,
// saves the image shown and exports the results. Closing it hides it and keeps the panels'
// settings.
class TallomirForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TallomirForm(QWidget* parent = nullptr);
    ~TallomirForm() override;

    QSize sizeHint() const override;

    void loadImageFile(const QString& path);
    // Shows an image in the view without fitting it.
    void showImage(const QImage& image);
    void updateViewRect(const QRectF& rectangle);
    QImage viewImage() const;
    TallomirImageView* graphicsView() const;
    void paintMaskAt(const QPointF& point);
    void selectRegion(const QRectF& rectangle);
    TallomirReportData* reportData() const;
    TallomirAdjust* operationPanel() const;
    TallomirReport* reportPanel() const;
    QTabWidget* tabs() const;

protected:
    void closeEvent(QCloseEvent* event) override;

protected slots:
    void onPhotoImage();
    void onOpenImage();
    void onSaveImage();
    void onExportExcel();
    void onRedo();
    void onUpdateData();

private:
    void setupForm();
    void showNewImage(const QImage& image, const QString& caption);

    std::unique_ptr<TallomirFormPrivate> d;
};

}  // namespace Tallomir
