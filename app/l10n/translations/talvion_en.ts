<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Grant the required permissions for full remote access functionality</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Accessibility</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote requires accessibility to control your mouse and keyboard</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Add device to your address book</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Add remote connection</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Address Book</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>You are in these address books:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Address book password:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>You have added %1 to your address book</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Administration area</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Allowed</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Allow view only (no remote control)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Finder window control</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>required for drag &amp; drop function</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>You must close all remote connections before quitting Talvion Remote</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>closed</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Company</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Computer Description</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Do you really want to close this connection?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>You are deleting the items from the folder %1, are you sure?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Are you sure?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Connect Now</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Connected to</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Connection invitation</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Connections</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Connection to</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Control Remote Computer</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>Credentials are not valid, please try again</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Set a custom password to access this device</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Custom password</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Set a custom password to access the address book</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Date modified</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>Sending the file to %1 was cancelled</translation>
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
        <translation>Disable 2FA</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minutes</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 hours</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minutes</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 hour</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 hours</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 days</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 hours</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minutes</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 days</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 hours</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 days</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Enable unattended access</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>General connection error.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>Sending file %2 from %1 failed!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>File and folder</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote requires access to files and folders on your computer for transfer purposes</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>transferred files</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>The file %1 arrived damaged and was discarded</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Close file explorer</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>The file %1 could not be saved</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>The file %1 was refused: its name leads outside the destination folder</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Filter devices</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Target computer not found or wrong password</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>IDs separated by commas</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>About Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Please enter your device password</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Invitations inbox</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Expires: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> from: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Last connection</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Last Connections</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Lock screen after connection ends</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Lock screen</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Logged in as</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Log in now</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Log out</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Screen</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>New version</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Do not allow adding to address book</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Not allowed</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Not logged in</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Open chat</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Show/hide Windows Start menu</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Operation</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Operator/Master Username</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organization</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Warning, the passwords do not match</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>Password must be at least 6 characters long</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Please wait a moment...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Quit Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Restart the remote device</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Remote commands</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>Remote ID</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Remote control</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>You have removed the device from the address book</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Request access</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Re-enter custom password</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Run at startup</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Run shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Screen recording</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote requires screen recording to fully show your screen to remote users.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Send invitation</translation>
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
        <translation>Set password</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Settings saved</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Show desktop</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Show downloads</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Show security screen</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Show Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Skip info screen</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Free remote desktop software for remote support, remote access and working from home.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>System access granted</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Missing or incomplete system access permissions</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Task View</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Enable two-factor authentication</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Two-factor authentication successfully disabled</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Two-factor authentication successfully enabled</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Authentication code error, please try again</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Two-factor authentication not enabled</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Enter the two-factor authentication code</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Type a message</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Update remote device</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Screen Wake Lock</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Keep the screen on while control is connected</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Your ID</translation>
    </message>
</context>
</TS>
