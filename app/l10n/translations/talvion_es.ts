<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Conceda los permisos necesarios para disponer de todas las funciones de acceso remoto</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Vaya a Preferencias del Sistema → Privacidad y seleccione los ajustes de 'Accesibilidad'.
2. Haga clic en el símbolo '+' para añadir una aplicación.
3. Introduzca su contraseña.
4. Seleccione la aplicación Talvion Remote en la carpeta 'Aplicaciones'.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Accesibilidad</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote necesita acceso de accesibilidad para controlar el ratón y el teclado</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Añadir el dispositivo a su libreta de direcciones</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Añadir conexión remota</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Libreta de direcciones</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>Está en estas libretas de direcciones:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Contraseña de la libreta de direcciones:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>Ha añadido %1 a su libreta de direcciones</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Área de administración</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Permitido</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Permitir solo visualización (sin control remoto)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Control de las ventanas del Finder</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>necesario para la función de arrastrar y soltar</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>Debe cerrar todas las conexiones remotas antes de salir de Talvion Remote</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>cerrada</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Empresa</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Descripción del equipo</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>¿Realmente desea cerrar esta conexión?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>Está eliminando los elementos de la carpeta %1, ¿está seguro?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>¿Está seguro?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Conectar ahora</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Conectado a</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Invitación de conexión</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Conexiones</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Conexión con</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Controlar un equipo remoto</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>Las credenciales no son válidas, inténtelo de nuevo</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Establezca una contraseña personalizada para acceder a este dispositivo</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Contraseña personalizada</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Establezca una contraseña personalizada para acceder a la libreta de direcciones</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Fecha de modificación</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>Se ha cancelado el envío del archivo a %1</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>Desactivar 2FA</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minutos</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 horas</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minutos</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 hora</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 horas</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 días</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 horas</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minutos</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 días</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 horas</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 días</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Duración</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Activar el acceso desatendido</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Error general de conexión.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>¡Ha fallado el envío del archivo %2 desde %1!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Vaya a Preferencias del Sistema → Privacidad y seleccione los ajustes de 'Acceso total al disco'.
2. Haga clic en el símbolo '+' para añadir una aplicación.
3. Introduzca su contraseña.
4. Seleccione la aplicación Talvion Remote en la carpeta 'Aplicaciones'.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>Archivos y carpetas</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote necesita acceso a los archivos y carpetas de su equipo para las transferencias</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>archivos transferidos</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>El archivo %1 llegó dañado y se descartó</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Cerrar el explorador de archivos</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>No se pudo guardar el archivo %1</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>El archivo %1 fue rechazado: su nombre sale de la carpeta de destino</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Filtrar dispositivos</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Equipo de destino no encontrado o contraseña incorrecta</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>ID separados por comas</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>Acerca de Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Introduzca la contraseña de su dispositivo</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Bandeja de invitaciones</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Caduca: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> de: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Última conexión</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Últimas conexiones</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Bloquear la pantalla al finalizar la conexión</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Bloquear pantalla</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Sesión iniciada como</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Iniciar sesión ahora</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Pantalla</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Nueva versión</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>No permitir añadir a la libreta de direcciones</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>No permitido</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>No conectado</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>No ha iniciado sesión</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Abrir chat</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Mostrar/ocultar el menú Inicio de Windows</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Operación</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Nombre de usuario de operador/maestro</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organización</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Atención, las contraseñas no coinciden</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>La contraseña debe tener al menos 6 caracteres</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Espere un momento...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Salir de Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Reiniciar el dispositivo remoto</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Comandos remotos</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>ID remoto</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Control remoto</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Eliminar</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>Ha eliminado el dispositivo de la libreta de direcciones</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Solicitar acceso</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Vuelva a introducir la contraseña personalizada</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Ejecutar al iniciar</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Ejecutar shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Vaya a Preferencias del Sistema → Privacidad y seleccione los ajustes de 'Grabación de pantalla'.
2. Haga clic en el símbolo '+' para añadir una aplicación.
3. Introduzca su contraseña.
4. Seleccione la aplicación Talvion Remote en la carpeta 'Aplicaciones'.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Grabación de pantalla</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote necesita la grabación de pantalla para mostrar su pantalla completa a los usuarios remotos.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Seguridad</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Enviar invitación</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Invitaciones</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Sesión</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Establecer contraseña</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Configuración guardada</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Mostrar escritorio</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Mostrar descargas</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Mostrar pantalla de seguridad</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Mostrar Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Omitir la pantalla informativa</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Software de escritorio remoto gratuito para soporte remoto, acceso remoto y teletrabajo.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote es una solución sencilla y eficaz para trabajar desde casa. Puede organizar rápidamente el teletrabajo de todo su equipo. Puede configurar permisos individuales y obtener estadísticas detalladas de las conexiones.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Con Talvion Remote puede establecer conexiones desde y hacia cualquier dispositivo: Windows, macOS, iOS y Android. Dispone de varias funciones avanzadas para maximizar su productividad y sus servicios de soporte remoto.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>En Windows y macOS puede instalar Talvion Remote como servicio para el acceso desatendido. Cree una libreta de direcciones con equipos remotos para ofrecer soporte remoto a sus clientes en cualquier momento.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Acceso al sistema concedido</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Permisos de acceso al sistema ausentes o incompletos</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Vista de tareas</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Activar la autenticación de dos factores</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Autenticación de dos factores desactivada correctamente</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Autenticación de dos factores activada correctamente</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Código de autenticación erróneo, inténtelo de nuevo</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Autenticación de dos factores no activada</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Introduzca el código de autenticación de dos factores</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Escriba un mensaje</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Deshacer</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Actualizar el dispositivo remoto</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Versión</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Mantener la pantalla activa</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Mantener la pantalla encendida mientras el control esté conectado</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Su ID</translation>
    </message>
</context>
</TS>
