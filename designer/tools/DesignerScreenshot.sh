#!/usr/bin/env bash
# Starts Qt Designer on a virtual X display with the Formkit plug-in of a build tree, opens
# the example form with a task panel and a spin box with slider, checks that Designer
# loaded the plug-in and takes a picture of its window:
#   designer/tools/DesignerScreenshot.sh [build folder, default build] [output.png, default docs/formkit-designer.png]
# Designer runs with settings of its own in a temporary folder, so that the standard
# widget groups start folded and the Ovik groups show; nothing of the user's is touched.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
output=$(realpath -m "${2:-docs/formkit-designer.png}")
plugins="$PWD/$build/bin/plugins"
form="$PWD/designer/tests/TaskPanelForm.ui"
[ -f "$plugins/designer/libFormkit.so" ] || { echo "no $plugins/designer/libFormkit.so: build $build first" >&2; exit 1; }

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/config/QtProject"
cat > "$state/config/QtProject/Designer.conf" <<'CONF'
[WidgetBox]
Closed categories=Layouts, Spacers, Buttons, Item Views (Model-Based), Item Widgets (Item-Based), Containers, Input Widgets, Display Widgets
[newFormDialog]
ShowOnStartup=false
CONF

export XDG_CONFIG_HOME="$state/config" QT_PLUGIN_PATH="$plugins" QT_DEBUG_PLUGINS=1
xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
  designer "$1" > "$2/designer.log" 2>&1 &
  designer=$!
  sleep "${DESIGNER_START_SECONDS:-8}"
  import -window root "$3"
  # Designer'"'"'s window without the empty screen around it.
  convert "$3" -bordercolor black -border 1 -trim +repage "$3"
  kill "$designer"
  wait "$designer" || true
' _ "$form" "$state" "$output"
if ! grep -q 'loaded library.*libFormkit.so' "$state/designer.log"; then
  echo "Designer did not load the plug-in:" >&2
  grep -i formkit "$state/designer.log" >&2 || true
  exit 1
fi
echo "Designer loaded libFormkit.so; picture in $output"
