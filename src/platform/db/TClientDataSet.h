#pragma once
// The client dataset: records fetched from a provider of the application
// server (or created in memory, or loaded from an XML data-packet file),
// edited locally with a change log (inserts, modifications with the
// original values, deletes) and sent back with ApplyUpdates. Changes the
// server rejects go through OnReconcileError, one call per rejected change.
#include "platform/db/IAppServer.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TParams.h"
#include <QHash>
#include <QIODevice>

class TClientDataSet;

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
enum TDataPacketFormat { dfBinary, dfXML, dfXMLUTF8 };

// The server's error for one rejected change, with the record's current
// values on the server when it still exists (by field defs order).
class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(const QString& message, const remote::Row& serverValues = {})
      : EDatabaseError(message), m_serverValues(serverValues) {}
  const remote::Row& ServerValues() const { return m_serverValues; }
 private:
  remote::Row m_serverValues;
};

// Handler for a rejected change. The dataset is positioned on the record of
// the change (not for deletes); action starts as raSkip.
using TReconcileErrorEvent = std::function<void(TClientDataSet* dataSet, EReconcileError& e,
                                                TUpdateKind updateKind,
                                                TReconcileAction& action)>;

class TClientDataSet : public TDataSet {
  Q_OBJECT
 public:
  explicit TClientDataSet(QObject* owner = nullptr);
  ~TClientDataSet() override;
  QString className() const override { return QStringLiteral("TClientDataSet"); }

  // ---- where the records come from
  QString ProviderName() const { return m_providerName; }
  void setProviderName(const QString& p) { m_providerName = p; }
  TCustomRemoteServer* RemoteServer() const { return m_remoteServer; }
  void setRemoteServer(TCustomRemoteServer* s) { m_remoteServer = s; }
  QString CommandText() const { return m_commandText; }
  // Stores the statement and makes Params match its ":NAME" placeholders
  // (values of parameters that stay are kept). Subclasses mirror the
  // statement elsewhere and call this.
  virtual void setCommandText(const QString& sql);
  TParams& Params() { return m_params; }
  const TParams& Params() const { return m_params; }
  TParam* ParamByName(const QString& name) const { return m_params.ParamByName(name); }
  // Recreates Params from the ":NAME" placeholders of CommandText, keeping values.
  void FetchParams();
  // The server's update table of the last packet (empty for read-only results).
  QString TableName() const { return m_tableName; }

  // ---- in-memory use
  // The records as a packet (field defs + current rows, without the change log).
  remote::DataPacket Data() const;
  // Replaces the records with the packet (opened, change log empty).
  void setData(const remote::DataPacket& packet);
  void setData(remote::DataPacket&& packet);
  // An empty open dataset from FieldDefs, or from the persistent fields when
  // FieldDefs is empty.
  void CreateDataSet();
  // Removes every record (and the change log).
  void EmptyDataSet();

  // ---- change log
  int ChangeCount() const;
  // The pending changes as the server takes them.
  remote::Delta Delta() const;
  bool LogChanges() const { return m_logChanges; }
  void setLogChanges(bool l) { m_logChanges = l; }
  // Sends the change log to ProviderName; returns the number of rejected
  // changes. maxErrors -1: no limit. When every change was accepted the log
  // is merged; otherwise each rejected change goes through OnReconcileError
  // (raSkip/raCorrect/raMerge keep it, raAbort stops and keeps all, raCancel
  // undoes it locally, raRefresh undoes it and takes the server's values)
  // and the others stay in the log too, since the server committed nothing.
  // Transport errors propagate (RemoteError) and keep the log.
  virtual int ApplyUpdates(int maxErrors);
  // Undoes every change: originals back, inserts dropped, deletes restored.
  void CancelUpdates();
  // Accepts every change: the current values become the originals.
  void MergeChangeLog();
  // Undoes the change of the current record.
  void RevertRecord();
  // Status of the current record in the change log.
  TUpdateStatus UpdateStatus() const override;

  TReconcileErrorEvent OnReconcileError;

  // ---- XML data-packet files
  void SaveToFile(const QString& fileName, TDataPacketFormat format = dfXML) const;
  void SaveToStream(QIODevice& stream, TDataPacketFormat format = dfXML) const;
  QByteArray XMLData() const;
  // Replaces fields and records from the file; a change log in it is restored.
  void LoadFromFile(const QString& fileName);
  void LoadFromStream(QIODevice& stream);
  void setXMLData(const QByteArray& xml);
  QString FileName() const { return m_fileName; }
  void setFileName(const QString& f) { m_fileName = f; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;

 private:
  // One pending change, keyed by record id.
  struct LogEntry {
    remote::ChangeKind kind = remote::ChangeKind::Modify;
    int seq = 0;
    remote::Row original;   // Modify, Delete
    // Delete: the record, and where it was (store index hint).
    remote::Row deletedValues;
    int storeHint = -1;
  };
  // The provider's packet: its rows go into records, not into the packet.
  remote::DataPacket fetch(RecordStore& records);
  void loadPacket(remote::DataPacket packet, bool keepLog = false);
  void loadPacket(remote::DataPacket header, RecordStore& records);
  void takeHeader(const remote::DataPacket& packet);
  void undoChange(qint64 id);
  QVector<qint64> changeOrder() const;
  friend class DataPacketXml;

  QString m_providerName;
  TCustomRemoteServer* m_remoteServer = nullptr;
  QString m_commandText;
  TParams m_params;
  QString m_tableName;
  QString m_fileName;
  bool m_logChanges = true;
  QHash<qint64, LogEntry> m_log;
  int m_seq = 0;
  // Records to be used by the next InternalOpen (setData / files).
  bool m_havePending = false;
  remote::DataPacket m_pending;
};
