<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>Over</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Verleen de vereiste machtigingen voor de volledige functionaliteit van toegang op afstand</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ga naar Systeemvoorkeuren → Privacy en kies de instellingen voor 'Toegankelijkheid'.
2. Klik op het symbool '+' om een programma toe te voegen.
3. Voer uw wachtwoord in.
4. Kies het programma Talvion Remote in de map 'Programma's'.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Toegankelijkheid</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote heeft toegankelijkheid nodig om uw muis en toetsenbord te bedienen</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Apparaat aan uw adresboek toevoegen</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Externe verbinding toevoegen</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Adresboek</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>U staat in deze adresboeken:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Wachtwoord van het adresboek:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>U hebt %1 aan uw adresboek toegevoegd</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Beheeromgeving</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Toegestaan</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Alleen meekijken toestaan (geen bediening op afstand)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Bediening van Finder-vensters</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>vereist voor slepen en neerzetten</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>U moet alle externe verbindingen sluiten voordat u Talvion Remote afsluit</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Sluiten</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>gesloten</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Verbinding verbreken</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Bedrijf</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Computerbeschrijving</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Wilt u deze verbinding echt sluiten?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>U verwijdert de items uit de map %1. Weet u het zeker?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Weet u het zeker?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Bevestigen</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Nu verbinden</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Verbonden met</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Bezig met verbinden...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Uitnodiging voor verbinding</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Verbindingen</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Verbinding met</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Doorgaan</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Externe computer bedienen</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Kopiëren</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>De inloggegevens zijn ongeldig, probeer het opnieuw</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Stel een eigen wachtwoord in voor toegang tot dit apparaat</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Eigen wachtwoord</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Stel een eigen wachtwoord in voor toegang tot het adresboek</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Knippen</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Gewijzigd op</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>Het verzenden van het bestand naar %1 is geannuleerd</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Beschrijving</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Bestemming</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>2FA uitschakelen</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minuten</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 uur</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minuten</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 uur</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 uur</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 dagen</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 uur</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minuten</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 dagen</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 uur</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 dagen</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Duur</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Onbeheerde toegang inschakelen</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Algemene verbindingsfout.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>Het verzenden van bestand %2 vanaf %1 is mislukt!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ga naar Systeemvoorkeuren → Privacy en kies de instellingen voor 'Volledige schijftoegang'.
2. Klik op het symbool '+' om een programma toe te voegen.
3. Voer uw wachtwoord in.
4. Kies het programma Talvion Remote in de map 'Programma's'.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>Bestanden en mappen</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote heeft toegang nodig tot de bestanden en mappen op uw computer voor overdrachten</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>overgedragen bestanden</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>Het bestand %1 kwam beschadigd aan en is verwijderd</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Bestandsverkenner sluiten</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>Het bestand %1 kon niet worden opgeslagen</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>Het bestand %1 is geweigerd: de naam leidt buiten de doelmap</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Apparaten filteren</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Algemeen</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Doelcomputer niet gevonden of onjuist wachtwoord</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>ID's gescheiden door komma's</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>Over Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Voer het wachtwoord van uw apparaat in</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Inbox voor uitnodigingen</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Verloopt: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> van: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Taal</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Laatste verbinding</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Laatste verbindingen</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Lokaal</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Scherm vergrendelen na afloop van de verbinding</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Scherm vergrendelen</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Ingelogd als</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Nu inloggen</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Uitloggen</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Scherm</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Naam</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Nieuwe versie</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>nee</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Toevoegen aan adresboek niet toestaan</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Niet toegestaan</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Niet verbonden</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notities</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Niet ingelogd</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Chat openen</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Windows-startmenu tonen/verbergen</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Bewerking</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Gebruikersnaam operator/master</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organisatie</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Let op, de wachtwoorden komen niet overeen</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Wachtwoord</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>Het wachtwoord moet minstens 6 tekens lang zijn</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Plakken</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Een ogenblik geduld...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Voortgang</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Talvion Remote afsluiten</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Extern apparaat opnieuw opstarten</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Opdrachten op afstand</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>Extern ID</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Bediening op afstand</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Verwijderen</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>U hebt het apparaat uit het adresboek verwijderd</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Toegang aanvragen</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Voer het eigen wachtwoord opnieuw in</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Uitvoeren bij opstarten</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Shell uitvoeren</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Opslaan</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ga naar Systeemvoorkeuren → Privacy en kies de instellingen voor 'Schermopname'.
2. Klik op het symbool '+' om een programma toe te voegen.
3. Voer uw wachtwoord in.
4. Kies het programma Talvion Remote in de map 'Programma's'.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Schermopname</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote heeft schermopname nodig om uw scherm volledig aan externe gebruikers te tonen.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Beveiliging</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Alles selecteren</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Uitnodiging versturen</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Uitnodigingen</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Sessie</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Wachtwoord instellen</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Instellingen</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Instellingen opgeslagen</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Bureaublad weergeven</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Downloads weergeven</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Beveiligingsscherm weergeven</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Talvion Remote weergeven</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Infoscherm overslaan</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Gratis software voor bureaublad op afstand, voor ondersteuning op afstand, toegang op afstand en thuiswerken.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote is een eenvoudige en efficiënte oplossing om thuis te werken. U regelt snel een thuiskantoor voor uw hele team. U kunt afzonderlijke machtigingen instellen en krijgt gedetailleerde verbindingsstatistieken.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Met Talvion Remote maakt u verbinding van en naar elk apparaat: Windows, macOS, iOS en Android. Diverse geavanceerde functies helpen u uw productiviteit en uw ondersteuning op afstand te maximaliseren.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>Onder Windows en macOS kunt u Talvion Remote als dienst installeren voor onbeheerde toegang. Maak een adresboek met externe computers om uw klanten op elk moment op afstand te ondersteunen.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Systeemtoegang verleend</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Ontbrekende of onvolledige machtigingen voor systeemtoegang</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Taakweergave</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Tweestapsverificatie inschakelen</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Tweestapsverificatie is uitgeschakeld</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Tweestapsverificatie is ingeschakeld</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Onjuiste verificatiecode, probeer het opnieuw</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Tweestapsverificatie niet ingeschakeld</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Voer de code voor tweestapsverificatie in</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Typ een bericht</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Ongedaan maken</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Extern apparaat bijwerken</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Versie</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Scherm actief houden</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Houd het scherm aan zolang de bediening verbonden is</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Waarschuwing</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Uw ID</translation>
    </message>
</context>
</TS>
