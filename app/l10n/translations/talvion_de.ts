<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Erteilen Sie die erforderlichen Berechtigungen für den vollen Funktionsumfang des Fernzugriffs</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Öffnen Sie Systemeinstellungen → Datenschutz und wählen Sie die Einstellungen 'Bedienungshilfen'.
2. Klicken Sie auf das Symbol '+', um ein Programm hinzuzufügen.
3. Geben Sie Ihr Passwort ein.
4. Wählen Sie das Programm Talvion Remote im Ordner 'Programme' aus.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Bedienungshilfen</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote benötigt Zugriff auf die Bedienungshilfen, um Maus und Tastatur zu steuern</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Gerät zu Ihrem Adressbuch hinzufügen</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Fernverbindung hinzufügen</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Adressbuch</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>Sie sind in diesen Adressbüchern:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Passwort des Adressbuchs:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>Sie haben %1 zu Ihrem Adressbuch hinzugefügt</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Verwaltungsbereich</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Erlaubt</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Nur Ansicht erlauben (keine Fernsteuerung)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Steuerung der Finder-Fenster</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>erforderlich für die Drag-&amp;-Drop-Funktion</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>Sie müssen alle Fernverbindungen schließen, bevor Sie Talvion Remote beenden</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Firma</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Computerbeschreibung</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Möchten Sie diese Verbindung wirklich schließen?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>Sie löschen die Elemente aus dem Ordner %1. Sind Sie sicher?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Sind Sie sicher?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Jetzt verbinden</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Verbunden mit</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Verbindung wird hergestellt...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Verbindungseinladung</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Verbindungen</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Verbindung mit</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Entfernten Computer steuern</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>Die Anmeldedaten sind ungültig, bitte versuchen Sie es erneut</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Ein eigenes Passwort für den Zugriff auf dieses Gerät festlegen</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Eigenes Passwort</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Ein eigenes Passwort für den Zugriff auf das Adressbuch festlegen</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>Das Senden der Datei an %1 wurde abgebrochen</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Ziel</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>2FA deaktivieren</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 Minuten</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 Stunden</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 Minuten</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 Stunde</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 Stunden</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 Tage</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 Stunden</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 Minuten</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 Tage</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 Stunden</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 Tage</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Unbeaufsichtigten Zugriff aktivieren</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Allgemeiner Verbindungsfehler.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>Das Senden der Datei %2 von %1 ist fehlgeschlagen!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Öffnen Sie Systemeinstellungen → Datenschutz und wählen Sie die Einstellungen 'Festplattenvollzugriff'.
2. Klicken Sie auf das Symbol '+', um ein Programm hinzuzufügen.
3. Geben Sie Ihr Passwort ein.
4. Wählen Sie das Programm Talvion Remote im Ordner 'Programme' aus.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>Dateien und Ordner</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote benötigt für Übertragungen Zugriff auf die Dateien und Ordner Ihres Computers</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>übertragene Dateien</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>Die Datei %1 kam beschädigt an und wurde verworfen</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Dateiexplorer schließen</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>Die Datei %1 konnte nicht gespeichert werden</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>Die Datei %1 wurde abgelehnt: Ihr Name führt aus dem Zielordner hinaus</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Geräte filtern</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Zielcomputer nicht gefunden oder falsches Passwort</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>IDs durch Kommas getrennt</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>Über Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Bitte geben Sie das Passwort Ihres Geräts ein</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Posteingang für Einladungen</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Läuft ab: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> von: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Letzte Verbindung</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Letzte Verbindungen</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Bildschirm nach Ende der Verbindung sperren</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Bildschirm sperren</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Angemeldet als</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Jetzt anmelden</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Bildschirm</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Neue Version</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Hinzufügen zum Adressbuch nicht erlauben</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Chat öffnen</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Windows-Startmenü ein-/ausblenden</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Vorgang</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Benutzername Operator/Master</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organisation</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Achtung, die Passwörter stimmen nicht überein</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>Das Passwort muss mindestens 6 Zeichen lang sein</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Bitte warten Sie einen Moment...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Talvion Remote beenden</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Entferntes Gerät neu starten</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Fernbefehle</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>Entfernte ID</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>Sie haben das Gerät aus dem Adressbuch entfernt</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Zugriff anfordern</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Eigenes Passwort erneut eingeben</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Beim Systemstart ausführen</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Shell ausführen</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Öffnen Sie Systemeinstellungen → Datenschutz und wählen Sie die Einstellungen 'Bildschirmaufnahme'.
2. Klicken Sie auf das Symbol '+', um ein Programm hinzuzufügen.
3. Geben Sie Ihr Passwort ein.
4. Wählen Sie das Programm Talvion Remote im Ordner 'Programme' aus.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Bildschirmaufnahme</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote benötigt die Bildschirmaufnahme, um Ihren Bildschirm entfernten Benutzern vollständig anzuzeigen.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Einladung senden</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Einladungen</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Sitzung</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Passwort festlegen</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Einstellungen gespeichert</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Desktop anzeigen</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Downloads anzeigen</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Sicherheitsbildschirm anzeigen</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Talvion Remote anzeigen</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Infobildschirm überspringen</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Kostenlose Fernwartungssoftware für Fernsupport, Fernzugriff und Homeoffice.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote ist eine einfache und effiziente Lösung für das Arbeiten von zu Hause. Sie können schnell eine Homeoffice-Lösung für Ihr gesamtes Team einrichten. Sie können individuelle Berechtigungen festlegen und erhalten detaillierte Verbindungsstatistiken.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Mit Talvion Remote können Sie Verbindungen zu und von jedem Gerät herstellen: Windows, macOS, iOS und Android. Zahlreiche erweiterte Funktionen steigern Ihre Produktivität und Ihre Fernsupport-Dienste.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>Unter Windows und macOS können Sie Talvion Remote als Dienst für den unbeaufsichtigten Zugriff installieren. Legen Sie ein Adressbuch mit entfernten Computern an, um Ihre Kunden jederzeit aus der Ferne zu unterstützen.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Systemzugriff gewährt</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Fehlende oder unvollständige Systemberechtigungen</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Aktive Anwendungen</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Zwei-Faktor-Authentifizierung aktivieren</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Zwei-Faktor-Authentifizierung erfolgreich deaktiviert</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Zwei-Faktor-Authentifizierung erfolgreich aktiviert</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Fehlerhafter Authentifizierungscode, bitte versuchen Sie es erneut</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Zwei-Faktor-Authentifizierung nicht aktiviert</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Geben Sie den Code der Zwei-Faktor-Authentifizierung ein</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Nachricht eingeben</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Entferntes Gerät aktualisieren</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Bildschirm aktiv halten</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Bildschirm eingeschaltet lassen, solange eine Fernsteuerung verbunden ist</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Ihre ID</translation>
    </message>
</context>
</TS>
