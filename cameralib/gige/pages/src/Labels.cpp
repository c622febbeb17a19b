/*
 * Holds the English and Chinese texts of the control page's labels, keyed by control id, in one
 * table that is built on the first call.
 */
#include "Labels.h"

namespace yrgige::pages {

// The ids are those of controlSnapshotTemplate and have to change together with it:
// TemplateDialog::setText ignores an id it has no widget for.
const std::vector<LabelPair>& controlPageLabels()
{
    static const std::vector<LabelPair> labels = {
        {1034, "Color", "彩色/灰度"},
        {1052, "Image Control", "图像控制"},
        {1112, "Brightness", "亮度"},
        {1113, "Contrast", "对比度"},
        {1051, "Black Level Control", "黑电平控制"},
        {1053, "Gain Control", "增益控制"},
        {1055, "Exposure", "曝光"},
        {1021, "Save Param", "保存参数"},
        {1050, "Gamma", "伽马校正"},
        {1010, "Auto", "自动"},
        {1011, "Manual", "手动"},
        {1012, "Disable", "禁止"},
        {2, "Exit", "退出"},
        {1057, "Snapshot Set", "参数设置"},
        {1058, "Debouncer Time [t1]", "去抖动时间[t1]"},
        {1060, "Trigger Control", "触发控制"},
        {1066, "Frame/Sec. ", "触发帧率"},
        {1065, "Image Count(>=0)", "图像数量(>=0)"},
        {1061, "I/O Mode", "I/O模式"},
        {1062, "Input", "输入模式"},
        {1063, "Output", "输出模式"},
        {1064, "Trigger Mode", "触发模式"},
        {1037, "sw trigger", "软件触发"},
    };
    return labels;
}

}  // namespace yrgige::pages
