#pragma once
// Tfrmgetlobdata: the large-value viewer ("详细信息"), a modal window that
// stays on top of the others.
//
// Edit1 holds the pointer (the hexadecimal after the marker of a grid cell);
// FetchLobValue (Button1, "getdata(取数据)") fetches the value into LobBuffer
// through the core (recovery/lob_fetch.h) and shows it in RichEdit1 in the
// form of LobColumnType (hexadecimal, single-byte or two-byte text; capped at
// 10000 units for text pointers and in-row roots, whole for row-overflow
// values), with "total bytes" + its size in Label2; in deleted-row mode
// Label3 names a root search that did not find exactly one record. With
// ExportRunning set, text pointers and in-row roots fill LobBuffer without
// showing. A pointer of no known shape changes nothing in the window. A page
// that is not found or cannot be read shows "page not find, page" + page id
// or "get page info error," + global page, and Label2 stays.
// SaveLobValue (Button2, "save to file(保存到文件)") writes LobBuffer as it is
// to the file chosen in SaveDialog1 (the dialog interface); once a file was
// saved in this run of the program (LobFileCount), it says "save only once"
// instead.

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace kelvaro {

struct AppState;
class Dialogs;

class Tfrmgetlobdata : public QDialog {
  Q_OBJECT

 public:
  Tfrmgetlobdata(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);

  void FetchLobValue();  // Button1
  void SaveLobValue();   // Button2

  int32_t LobColumnType = 0;    // xtype of the column: steers the fetch
  int LobCodePage = 0;          // code page of the column's 8-bit text (0: the default)
  int32_t LobColumnLength = 0;  // its length (kept, not used by the fetch)

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QPushButton* Button2;
  QTextEdit* RichEdit1;
  QLabel* Label2;
  QLabel* Label3;

 private:
  AppState& state_;
  Dialogs& dialogs_;
};

}  // namespace kelvaro
