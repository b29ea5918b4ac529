<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Concedi le autorizzazioni necessarie per tutte le funzionalità di accesso remoto</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Apri Preferenze di Sistema → Privacy e seleziona le impostazioni 'Accessibilità'.
2. Fai clic sul simbolo '+' per aggiungere un'applicazione.
3. Inserisci la tua password.
4. Seleziona l'applicazione Talvion Remote dalla cartella 'Applicazioni'.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Accessibilità</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote richiede l'accessibilità per controllare mouse e tastiera</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Aggiungi il dispositivo alla tua rubrica</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Aggiungi connessione remota</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Rubrica</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>Sei presente in queste rubriche:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Password della rubrica:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>Hai aggiunto %1 alla tua rubrica</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Area di amministrazione</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Consentito</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Consenti solo la visualizzazione (nessun controllo remoto)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Controllo delle finestre del Finder</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>necessario per la funzione di trascinamento</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>Devi chiudere tutte le connessioni remote prima di uscire da Talvion Remote</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>chiusa</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Disconnetti</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Azienda</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Descrizione del computer</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Vuoi davvero chiudere questa connessione?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>Stai eliminando gli elementi dalla cartella %1, sei sicuro?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Sei sicuro?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Connetti ora</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Connesso a</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Connessione in corso...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Invito alla connessione</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Connessioni</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Connessione a</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Continua</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Controlla un computer remoto</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Copia</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>Le credenziali non sono valide, riprova</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Imposta una password personalizzata per accedere a questo dispositivo</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Password personalizzata</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Imposta una password personalizzata per accedere alla rubrica</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Taglia</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Data di modifica</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>L'invio del file a %1 è stato annullato</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Descrizione</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Destinazione</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>Disattiva 2FA</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minuti</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 ore</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minuti</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 ora</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 ore</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 giorni</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 ore</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minuti</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 giorni</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 ore</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 giorni</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Durata</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Abilita l'accesso non presidiato</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Errore generale di connessione.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>Invio del file %2 da %1 non riuscito!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Apri Preferenze di Sistema → Privacy e seleziona le impostazioni 'Accesso completo al disco'.
2. Fai clic sul simbolo '+' per aggiungere un'applicazione.
3. Inserisci la tua password.
4. Seleziona l'applicazione Talvion Remote dalla cartella 'Applicazioni'.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>File e cartelle</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote richiede l'accesso a file e cartelle del computer per i trasferimenti</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>file trasferiti</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>Il file %1 è arrivato danneggiato ed è stato scartato</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Chiudi esplora file</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>Impossibile salvare il file %1</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>Il file %1 è stato rifiutato: il suo nome esce dalla cartella di destinazione</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Filtra dispositivi</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Computer di destinazione non trovato o password errata</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>ID separati da virgole</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>Informazioni su Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Inserisci la password del tuo dispositivo</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Inviti ricevuti</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Scade: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> da: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Ultima connessione</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Ultime connessioni</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Locale</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Blocca lo schermo al termine della connessione</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Blocca schermo</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Accesso effettuato come</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Accedi ora</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Esci</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Schermo</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Nuova versione</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Non consentire l'aggiunta alla rubrica</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Non consentito</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Non connesso</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Note</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Accesso non effettuato</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Apri chat</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Mostra/nascondi il menu Start di Windows</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Operazione</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Nome utente operatore/master</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organizzazione</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Attenzione, le password non corrispondono</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>La password deve contenere almeno 6 caratteri</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Incolla</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Attendi un momento...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Avanzamento</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Esci da Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Riavvia il dispositivo remoto</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Comandi remoti</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>ID remoto</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Controllo remoto</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>Hai rimosso il dispositivo dalla rubrica</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Richiedi accesso</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Reinserisci la password personalizzata</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Esegui all'avvio</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Esegui shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Apri Preferenze di Sistema → Privacy e seleziona le impostazioni 'Registrazione schermo'.
2. Fai clic sul simbolo '+' per aggiungere un'applicazione.
3. Inserisci la tua password.
4. Seleziona l'applicazione Talvion Remote dalla cartella 'Applicazioni'.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Registrazione schermo</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote richiede la registrazione dello schermo per mostrare completamente il tuo schermo agli utenti remoti.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Sicurezza</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Invia invito</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Inviti</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Sessione</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Imposta password</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Impostazioni salvate</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Mostra desktop</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Mostra download</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Mostra schermata di sicurezza</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Mostra Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Salta la schermata informativa</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Software di desktop remoto gratuito per assistenza remota, accesso remoto e lavoro da casa.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote è una soluzione semplice ed efficiente per lavorare da casa. Puoi organizzare rapidamente il lavoro da remoto per tutto il tuo team. Puoi configurare autorizzazioni individuali e ottenere statistiche dettagliate sulle connessioni.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Con Talvion Remote puoi stabilire connessioni da e verso qualsiasi dispositivo: Windows, macOS, iOS e Android. Hai a disposizione diverse funzioni avanzate per massimizzare la produttività e i servizi di assistenza remota.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>Su Windows e macOS puoi installare Talvion Remote come servizio per l'accesso non presidiato. Crea una rubrica di computer remoti per offrire assistenza remota ai tuoi clienti in qualsiasi momento.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Accesso al sistema concesso</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Autorizzazioni di accesso al sistema mancanti o incomplete</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Visualizzazione attività</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Abilita l'autenticazione a due fattori</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Autenticazione a due fattori disattivata correttamente</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Autenticazione a due fattori attivata correttamente</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Codice di autenticazione errato, riprova</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Autenticazione a due fattori non attiva</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Inserisci il codice di autenticazione a due fattori</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Scrivi un messaggio</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Annulla</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Aggiorna il dispositivo remoto</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Versione</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Schermo sempre attivo</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Mantieni lo schermo acceso finché il controllo è connesso</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Attenzione</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Il tuo ID</translation>
    </message>
</context>
</TS>
