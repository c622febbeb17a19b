#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "FluorescenceImage.h"

class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace Fluorescence {

class AnalysisSystem;
class FluorescenceImageView;
struct FluorescenceWidgetPrivate;

// The fluorescence window: the list of channel images (files, or photos of the host's
// live camera image), the fusion result, the view of the current channel or of all
// channels fused, and the side panels "Process" (adjustments) and "Analysis" (regions).
// It owns the channel image of every listed item. Closing it only hides it.
class FluorescenceWidget : public QMainWindow {
    Q_OBJECT
public:
    explicit FluorescenceWidget(QWidget* parent = nullptr);
    ~FluorescenceWidget() override;

    QSize sizeHint() const override;

    // Adds the files as channel images (an existing file already listed is reloaded when
    // the user agrees; a missing one is skipped) and remembers the first file's folder.
    void addImageFiles(const QStringList& files);
    // The channel image of the current item, or null.
    FluorescenceImage* currentImage() const;
    PixelValues currentPixel(int x, int y) const;
    // Redraws the view and the current item's thumbnail after its image changed.
    void refreshCurrent();
    // Replaces the current item's image (the old one is deleted) and redraws.
    void setCurrentImage(FluorescenceImage* image);
    // Shows a preview in the view without changing any channel.
    void showImage(const QImage& image);
    // A drag of the current layer in the view: the adjustment panel applies it.
    void moveCurrentLayer(int x, int y);
    FluorescenceImageView* view() const;
    AnalysisSystem* analysisSystem() const;
    QListWidget* imageList() const;
    QListWidget* resultList() const;
    QTabWidget* sideTabs() const;
    // The file path or photo name of each image-list row.
    QStringList pathList() const;
    bool isMultiLayer() const;

public slots:
    void onPhotoImage();
    void onAddImages();
    void onRemoveImages();
    void onAddAllImages();
    void onRemoveAllImages();
    void onSaveImage();
    void onStart();
    void onReturnSrcImage();
    void onAddColor(bool on);
    void onBCGClicked();
    void onRGBClicked();
    void onHSVClicked();
    void onImageListViewContextMenu(const QPoint& position);
    void onCurrentRowChanged(int row);
    void onResultCurrentRowChanged(int row);
    void onSingleLayerView(bool on);
    void onMultiLayerView(bool on);
    void onRectObjectClicked(bool on);
    void onMoveLayer(bool on);

private:
    void setupForm();
    void setupLists();
    QListWidgetItem* newItem(const QString& text, const QString& toolTip, const QImage& thumbnail) const;
    void storeImage(QListWidgetItem* item, std::unique_ptr<FluorescenceImage> image);
    void deleteItem(QListWidgetItem* item);
    void addImageFile(const QString& file);
    void reloadImageFile(int row, const QString& file);
    QString nextPhotoName();
    // Makes the row current and redraws, also when it already was current.
    void selectRow(QListWidget* list, int row);
    void showEmptyView();
    void updateView();
    void updateThumbnail();
    void showSideTab(QWidget* panel, bool show, const QIcon& icon, const QString& title);

    std::unique_ptr<FluorescenceWidgetPrivate> d;
};

}  // namespace Fluorescence
