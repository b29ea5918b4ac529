<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Accordez les autorisations nécessaires pour profiter de toutes les fonctions d'accès à distance</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ouvrez Préférences Système → Confidentialité et sélectionnez les réglages 'Accessibilité'.
2. Cliquez sur le symbole '+' pour ajouter une application.
3. Saisissez votre mot de passe.
4. Sélectionnez l'application Talvion Remote dans le dossier 'Applications'.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Accessibilité</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote a besoin de l'accessibilité pour contrôler votre souris et votre clavier</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Ajouter l'appareil à votre carnet d'adresses</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Ajouter une connexion à distance</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Carnet d'adresses</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>Vous figurez dans ces carnets d'adresses :</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Mot de passe du carnet d'adresses :</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>Vous avez ajouté %1 à votre carnet d'adresses</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Espace d'administration</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Autorisé</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Autoriser uniquement l'affichage (sans contrôle à distance)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Contrôle des fenêtres du Finder</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>nécessaire pour la fonction glisser-déposer</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>Vous devez fermer toutes les connexions à distance avant de quitter Talvion Remote</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>fermée</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Déconnecter</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Entreprise</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Description de l'ordinateur</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Voulez-vous vraiment fermer cette connexion ?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>Vous supprimez les éléments du dossier %1, êtes-vous sûr ?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Êtes-vous sûr ?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Connecter maintenant</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Connecté à</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Connexion en cours...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Invitation à une connexion</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Connexions</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Connexion à</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Contrôler un ordinateur distant</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>Les identifiants ne sont pas valides, veuillez réessayer</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Définir un mot de passe personnalisé pour accéder à cet appareil</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Mot de passe personnalisé</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Définir un mot de passe personnalisé pour accéder au carnet d'adresses</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Date de modification</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>L'envoi du fichier à %1 a été annulé</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>Désactiver la 2FA</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minutes</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 heures</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minutes</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 heure</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 heures</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 jours</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 heures</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minutes</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 jours</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 heures</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 jours</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Activer l'accès sans surveillance</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Erreur de connexion générale.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>L'envoi du fichier %2 depuis %1 a échoué !</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ouvrez Préférences Système → Confidentialité et sélectionnez les réglages 'Accès complet au disque'.
2. Cliquez sur le symbole '+' pour ajouter une application.
3. Saisissez votre mot de passe.
4. Sélectionnez l'application Talvion Remote dans le dossier 'Applications'.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>Fichiers et dossiers</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote a besoin d'accéder aux fichiers et dossiers de votre ordinateur pour les transferts</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>fichiers transférés</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>Le fichier %1 est arrivé endommagé et a été supprimé</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Fermer l'explorateur de fichiers</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>Impossible d'enregistrer le fichier %1</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>Le fichier %1 a été refusé : son nom sort du dossier de destination</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Filtrer les appareils</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Ordinateur cible introuvable ou mot de passe incorrect</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Hôte</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>ID séparés par des virgules</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>À propos de Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Veuillez saisir le mot de passe de votre appareil</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Boîte de réception des invitations</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Expire : </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> de : </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Dernière connexion</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Dernières connexions</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Verrouiller l'écran à la fin de la connexion</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Verrouiller l'écran</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Connecté en tant que</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Se connecter maintenant</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Écran</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Nouvelle version</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>non</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Ne pas autoriser l'ajout au carnet d'adresses</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Non autorisé</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Non connecté</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Non connecté</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Ouvrir le chat</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Afficher/masquer le menu Démarrer de Windows</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Opération</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Nom d'utilisateur opérateur/maître</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organisation</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Attention, les mots de passe ne correspondent pas</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>Le mot de passe doit comporter au moins 6 caractères</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Veuillez patienter un instant...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Quitter Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Redémarrer l'appareil distant</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Commandes à distance</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>ID distant</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Contrôle à distance</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>Vous avez supprimé l'appareil du carnet d'adresses</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Demander l'accès</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Saisissez à nouveau le mot de passe personnalisé</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Lancer au démarrage</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Exécuter un shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Ouvrez Préférences Système → Confidentialité et sélectionnez les réglages 'Enregistrement de l'écran'.
2. Cliquez sur le symbole '+' pour ajouter une application.
3. Saisissez votre mot de passe.
4. Sélectionnez l'application Talvion Remote dans le dossier 'Applications'.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Enregistrement de l'écran</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote a besoin de l'enregistrement de l'écran pour afficher entièrement votre écran aux utilisateurs distants.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Sécurité</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Envoyer l'invitation</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Invitations</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Définir le mot de passe</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Paramètres enregistrés</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Afficher le bureau</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Afficher les téléchargements</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Afficher l'écran de sécurité</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Afficher Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Ignorer l'écran d'information</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Logiciel de bureau à distance gratuit pour l'assistance à distance, l'accès à distance et le télétravail.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote est une solution simple et efficace pour travailler depuis chez soi. Vous pouvez rapidement organiser le télétravail de toute votre équipe. Vous pouvez configurer des autorisations individuelles et obtenir des statistiques de connexion détaillées.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Avec Talvion Remote, vous pouvez établir des connexions vers et depuis n'importe quel appareil : Windows, macOS, iOS et Android. Plusieurs fonctions avancées vous aident à maximiser votre productivité et vos services d'assistance à distance.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>Sous Windows et macOS, vous pouvez installer Talvion Remote en tant que service pour l'accès sans surveillance. Créez un carnet d'adresses d'ordinateurs distants pour assister vos clients à distance à tout moment.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Accès au système accordé</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Autorisations d'accès au système manquantes ou incomplètes</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Affichage des tâches</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Activer l'authentification à deux facteurs</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Authentification à deux facteurs désactivée avec succès</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Authentification à deux facteurs activée avec succès</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Code d'authentification erroné, veuillez réessayer</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Authentification à deux facteurs non activée</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Saisissez le code d'authentification à deux facteurs</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Saisissez un message</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Mettre à jour l'appareil distant</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Maintien de l'écran allumé</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Garder l'écran allumé tant que le contrôle est connecté</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Votre ID</translation>
    </message>
</context>
</TS>
