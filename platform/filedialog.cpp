// The open and save dialogs, shown as Qt's own file dialog.
#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QIdentityProxyModel>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QAbstractFileIconProvider>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {

QStringList QtNameFiltersFromMfc(const QString& mfcFilter) {
  // "text|patterns|text|patterns||": pairs of strings until an empty one ends the list, as
  // Windows reads the list with each '|' made a terminating zero.
  const QStringList parts = mfcFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    if (text.isEmpty() || parts[i + 1].isEmpty()) break;
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
      if (!pattern.trimmed().isEmpty()) patterns.append(pattern.trimmed());
    }
    if (patterns.isEmpty()) continue;
    // Qt takes the patterns from the last parentheses and separates them with spaces.
    filters.append(text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')'));
  }
  return filters;
}

namespace {

enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };

// Qt's file list writes sizes and dates in the process's system locale whatever language its
// labels speak; this writes them in the dialog's own locale instead.
class LocaleProxy final : public QIdentityProxyModel {
 public:
  LocaleProxy(const QLocale& locale, QObject* parent)
      : QIdentityProxyModel(parent), locale_(locale) {}

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && (index.column() == kSize || index.column() == kDate)) {
      const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
      const QModelIndex source = mapToSource(index);
      if (model != nullptr && source.isValid()) {
        // A folder shows no size, as Qt's own list leaves it.
        if (index.column() == kDate) {
          return locale_.toString(model->lastModified(source), QLocale::ShortFormat);
        }
        if (!model->isDir(source)) return locale_.formattedDataSize(model->size(source));
      }
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  QLocale locale_;
};

// The widest text a column shows for any of `samples`, with the view's margins around it.
int ColumnWidth(const QTreeView& view, const QStringList& samples) {
  const QFontMetrics metrics(view.font());
  int widest = 0;
  for (const QString& sample : samples) widest = std::max(widest, metrics.horizontalAdvance(sample));
  return widest + 2 * metrics.averageCharWidth() + 8;
}

// Opens the detail list so that every column reads whole: the size, type and date columns
// take their contents' width, and the name column the rest, at least twice the widest of them.
void FitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int column : {kSize, kType, kDate}) {
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }

  // The width the columns will take, from the widest texts they can show, so that the dialog
  // opens wide enough before the folder's entries arrive.
  const QLocale locale = dialog.locale();
  const QDateTime latest(QDate(2088, 12, 28), QTime(23, 58, 58));
  QStringList types;
  const QFileInfoList entries =
      QDir(dialog.directory()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    types << dialog.iconProvider()->type(entry);
    if (types.size() > 500) break;  // enough to know the kinds a folder holds
  }
  int others = 0;
  int widestOther = 0;
  for (const auto& [column, samples] :
       {std::pair{kSize, QStringList{locale.formattedDataSize(1023LL * 1024 * 1024 * 1024 - 1),
                                     locale.formattedDataSize(1023LL * 1024 - 1)}},
        std::pair{kType, types},
        std::pair{kDate, QStringList{locale.toString(latest, QLocale::ShortFormat)}}}) {
    QStringList all = samples;
    all << header->model()->headerData(column, Qt::Horizontal).toString();
    const int width = ColumnWidth(*view, all);
    others += width;
    widestOther = std::max(widestOther, width);
  }
  const int name = 2 * widestOther;
  const int wanted =
      name + others + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
  // The list is as much wider than its own preferred width as the dialog grows.
  const int extra = wanted - view->sizeHint().width();
  const QSize start = dialog.sizeHint();
  if (extra > 0) {
    dialog.resize(std::max(dialog.width(), start.width() + extra),
                  std::max(dialog.height(), start.height()));
  }
}

}  // namespace

}  // namespace platform

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd),
      m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt),
      m_fileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_filter(lpszFilter) {}

int CFileDialog::DoModal() {
  const QPointer<QWidget> owner = platform::OwnerWidget(m_pParentWnd, this);
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QString::fromUtf8(m_bOpenFileDialog ? "打开" : "另存为"));
  if (m_bOpenFileDialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_dwFlags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     (m_dwFlags & OFN_OVERWRITEPROMPT) == 0);
  }
  // The list shows the filter's own text, as Windows does, and filters by its patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = platform::QtNameFiltersFromMfc(QString::fromUtf8(static_cast<LPCSTR>(m_filter)));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!m_defExt.IsEmpty()) dialog.setDefaultSuffix(QString::fromUtf8(static_cast<LPCSTR>(m_defExt)));
  if (!m_fileName.IsEmpty()) dialog.selectFile(QString::fromUtf8(static_cast<LPCSTR>(m_fileName)));
  // Chinese resources give Chinese labels (the translation) and Chinese numbers and dates.
  const platform::ResourceModule* module = platform::CurrentModule();
  if (module != nullptr && module->language == 2052) {
    dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
  }
  dialog.setProxyModel(new platform::LocaleProxy(dialog.locale(), &dialog));
  platform::FitColumns(dialog);

  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // As in Windows, the owner is active again once the dialog has gone, and takes the keyboard.
  if (owner != nullptr && owner->isVisible()) owner->activateWindow();
  if (!accepted) {
    return IDCANCEL;
  }
  const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
  m_pathName = path.toUtf8().constData();
  if ((m_dwFlags & OFN_NOCHANGEDIR) == 0) QDir::setCurrent(QFileInfo(path).absolutePath());
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_pathName; }
