#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

class QListWidgetItem;

namespace Stitching {

class StitchingMainWindowPrivate;

// Lists images as thumbnails with check boxes, shows the current one, stitches the ticked
// ones into a panorama, shows and saves it.
class StitchingMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StitchingMainWindow(QWidget* parent = nullptr);
    ~StitchingMainWindow() override;

    // Adds the paths not listed yet, in order; the last one added becomes current.
    void addImages(const QStringList& paths);
    QStringList imagePaths() const;
    QImage stitchedImage() const;
    QSize sizeHint() const override { return {800, 600}; }

public slots:
    void removeAllImages();

protected slots:
    void onAddImages();
    void onRemoveImages();
    void onSaveImage();
    void onStart();
    void onOriginImageView(bool shown);
    void onTargetImageView(bool shown);
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onSetLeftRightView(bool on);
    void onSetTopBottomView(bool on);
    void onImageListViewContextMenu(const QPoint& position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString resultText(const QStringList& ticked, const QStringList& read, const std::vector<int>& placed) const;

    std::unique_ptr<StitchingMainWindowPrivate> d;
};

}  // namespace Stitching
