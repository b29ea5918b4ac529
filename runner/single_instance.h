#pragma once
#include <QLocalServer>
#include <QObject>
#include <QStringList>

// One running application per installation (per TALVION_HOME): a second start
// hands its URLs to the first over a local socket in the user's private
// runtime folder, and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for this user and installation.
    static QString serverName();
    // Hands `urls` to a running instance (which also comes to the front). True
    // when one answered within `timeoutMs`.
    static bool handOver(const QStringList &urls, int timeoutMs = 5000);
    // Becomes the running instance; false when another one owns the name.
    bool listen();
    bool isListening() const { return m_server.isListening(); }

    static constexpr qint64 kMaxMessage = 64 * 1024;

Q_SIGNALS:
    void urlsReceived(const QStringList &urls);

private:
      void onConnection();
    QLocalServer m_server;
};
